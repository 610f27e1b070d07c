// The configuration screen's gas selection: methane, air or the two-gas digester mix, with the mix
// percentages and their check against 100 % and the meter's gas limit.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/configuration/ConfigEditTable.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/Prompts.h"
#include "core/tables/NumberText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

void SetBackground(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

void ConfigurationScreen::Display_gas_selection() {
    HandlerScope scope(*this);
    ReadConfigGasSelection(app, app.run.FirmwareVersionNumber, PageView());
}

// The list shows the meter's gas (PageView selects it); the mix frame only for the digester mix.
void ConfigurationScreen::ShowGas(const ConfigPageEntry& gas) {
    // The screen's own selection must not be written back.
    GasDisplayBusy = true;
    if (IsDigesterMixEntry(gas)) {
        Combo_gas_select->setEditText(QStringLiteral("Digester Mix"));
        Frame_gas_mix->show();
    } else {
        Frame_gas_mix->hide();
    }
    GasDisplayBusy = false;
}

void ConfigurationScreen::CheckGasMix() {
    ReadConfigGasLimit(app, PageView());
}

// Without a reply the limit is 0: any share above 0 is one gas too many.
void ConfigurationScreen::ShowGasMixCheck(const ConfigPageEntry& gasLimit) {
    const GasMixVerdict verdict =
        CheckGasMixVerdict(Text_mix_pct[0]->text(), Text_mix_pct[1]->text(),
                           static_cast<int>(RoundHalfEven(gasLimit.number.value_or(0))));
    Combo_gas_select->setEditText(verdict.listText);
    Frame_gas_mix->setTitle(verdict.caption);
    const QColor background =
        verdict.accepted ? QApplication::palette().color(QPalette::Base) : QColor(255, 128, 128);
    for (QLineEdit* box : Text_mix_pct)
        SetBackground(box, background);
}

// No loading guard: the screen's own selections are covered by GasDisplayBusy.
void ConfigurationScreen::Combo_gas_select_Click(int position) {
    if (GasDisplayBusy || position < 0)
        return;
    const std::optional<int> code = GasCodeForItem(Combo_gas_select->itemData(position).toInt());
    if (!code)
        return;
    HandlerScope scope(*this);
    SetSetting(app, GasRequest(*code));
    UpdateCfgScreen();
}

void ConfigurationScreen::Text_mix_pct_Click(int box) {
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(GasMixPrompt, ValuePromptTitle);
    const GasMixOutcome outcome = RunGasMixEdit(app, box, answer);
    if (!outcome.set)
        return;
    Text_mix_pct[static_cast<std::size_t>(box)]->setText(outcome.shownText);
    CheckGasMix();
    UpdateCfgScreen();
}
