// The configuration screen's setting edits: a click on a setting box asks for the value; the page's
// edit table sets it in the meter and reads it back, and the screen shows the read-back, which is
// the verdict. The screen checks no range.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/configuration/ConfigEditTable.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/Prompts.h"

#include <QComboBox>
#include <QLineEdit>

#include <utility>

namespace {

// Joins with one space: "4.5" and "in" give "4.5 in". An empty value would still give " in", so
// the caller drops empty answers first.
QString WithUnit(const QString& value, const QString& unit) {
    return value + QLatin1Char(' ') + unit;
}

} // namespace

// Returns null both for an unknown name and for a control that is not a line edit, such as a list
// or label, because qobject_cast yields null there.
QLineEdit* ConfigurationScreen::EditBox(const QString& controlName) const {
    const NamedControl* control = Control(controlName);
    return control == nullptr ? nullptr : qobject_cast<QLineEdit*>(control->widget);
}

bool ConfigurationScreen::MilliampCarriesTemperature() const {
    constexpr int TemperaturePosition = 1;
    return Combo_420_data_select->currentIndex() == TemperaturePosition;
}

// Pipe size and the two gas mix boxes have handlers of their own and are picked out before the
// edit table is searched. A box without a table row ignores the click.
void ConfigurationScreen::EditClicked(QLineEdit* box) {
    if (!AcceptsClick())
        return;
    if (box == Text_pipe_id)
        return Text_pipe_id_Click();
    for (int i = 0; i < 2; ++i)
        if (box == Text_mix_pct[static_cast<std::size_t>(i)])
            return Text_mix_pct_Click(i);

    if (const ConfigEditRow* row = ConfigEditRowForControl(ControlName(box)))
        RunSettingEdit(*row, box);
}

void ConfigurationScreen::RunSettingEdit(const ConfigEditRow& row, QLineEdit* box) {
    // Held from the prompt to the end of the follow-up refresh, so the screen and `box` outlive
    // the wait for the user and the meter.
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(row.prompt, row.title, {}, row.masked);
    // The 4-20 mA selection is read after the prompt has closed, so the edit uses the list's
    // position at that moment.
    const ConfigEditOutcome outcome = RunConfigEdit(app, row, answer, MilliampCarriesTemperature());
    switch (outcome.kind) {
    case ConfigEditOutcome::Kind::Cancelled:
        return;
    case ConfigEditOutcome::Kind::Refused:
        app.Ask().MsgBox(outcome.refusal, MsgButtons::Ok, MsgIcon::Warning);
        return;
    case ConfigEditOutcome::Kind::Set:
        break;
    }
    // When the outcome has nothing to show, the box keeps its old text. The follow-up below still
    // runs.
    if (outcome.shows)
        box->setText(outcome.shownText);
    // Reached only after Set; a cancelled or refused edit returns above and triggers no refresh.
    switch (row.then) {
    case ConfigEditThen::FullRefresh:
        UpdateCfgScreen();
        break;
    case ConfigEditThen::FrequencyValues:
        UpdateFreqValues();
        break;
    case ConfigEditThen::Nothing:
        break;
    }
}

void ConfigurationScreen::Text_pipe_id_Click() {
    HandlerScope scope(*this);
    // Taken once, so the prompt, the interim text and the edit all use the same unit word.
    const QString word = PipeUnitWord(SizeUnitName(app.unitTables, app.units.FlowUnitPosition));
    const QString answer = app.Ask().InputBox(PipeIdPrompt(word), ValuePromptTitle);
    if (answer.isEmpty())
        return;
    // The typed size shows while the meter takes it.
    Text_pipe_id->setText(WithUnit(answer, word));
    // Replaces the interim text whatever the outcome, so the typed size does not stay as if the
    // meter had confirmed it.
    Text_pipe_id->setText(RunPipeIdEdit(app, answer, word).shownText);
}

void ConfigurationScreen::Command_reset_total_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    // An empty reply counts as no answer; any other reply ends the click silently.
    if (SetSetting(app, ResetTotalRequest()).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}

void ConfigurationScreen::Command_reset_crc_Click() {
    if (!AcceptsClick())
        return;
    // Opened before the question, so the screen also stays alive while the confirmation is on
    // display.
    HandlerScope scope(*this);
    const MsgAnswer answer = app.Ask().MsgBox(
        QStringLiteral("You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"),
        MsgButtons::OkCancel);
    if (answer != MsgAnswer::Ok)
        return;
    if (SetSetting(app, ResetCrcRequest()).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}
