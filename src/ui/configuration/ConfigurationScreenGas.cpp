// The configuration screen's gas selection: methane, air or the two-gas digester mix, with the mix
// percentages and their check against 100 % and the meter's gas limit.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/configuration/ConfigEditTable.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/Prompts.h"
#include "core/tables/NumberText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

QString OneDecimal(double value) {
    return FormatNumber(value, QStringLiteral("0.0"));
}

void SetBackground(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

void ConfigurationScreen::Display_gas_selection() {
    HandlerScope scope(*this);
    const int code = static_cast<int>(RoundHalfEven(ReplyNumber(ReadSetting(app, 28))));
    // The screen's own selection must not be written back.
    GasDisplayBusy = true;
    if (const std::optional<int> position = GasListPosition(code))
        SelectPosition(Combo_gas_select, *position);
    if (IsDigesterMixCode(code)) {
        Combo_gas_select->setEditText(QStringLiteral("Digester Mix"));
        Display_gas_percent();
        Frame_gas_mix->show();
        CheckGasMix();
    } else {
        Frame_gas_mix->hide();
    }
    GasDisplayBusy = false;
}

void ConfigurationScreen::Display_gas_percent() {
    const int base = GasMixBase(app.run.FirmwareVersionNumber);
    for (int i = 0; i < 2; ++i)
        Text_mix_pct[static_cast<std::size_t>(i)]->setText(
            OneDecimal(ReplyNumber(ReadSetting(app, base + i))));
}

void ConfigurationScreen::CheckGasMix() {
    const int gasLimit = static_cast<int>(RoundHalfEven(ReplyNumber(ReadSetting(app, 222))));
    const GasMixVerdict verdict =
        CheckGasMixVerdict(Text_mix_pct[0]->text(), Text_mix_pct[1]->text(), gasLimit);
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
