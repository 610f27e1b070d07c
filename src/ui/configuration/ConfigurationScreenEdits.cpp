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

QString WithUnit(const QString& value, const QString& unit) {
    return value + QLatin1Char(' ') + unit;
}

} // namespace

QList<std::pair<QLineEdit*, QString>> ConfigurationScreen::EditBoxes() const {
    return {{Text_cutoff, QStringLiteral("Text_cutoff")},
            {Text_filter, QStringLiteral("Text_filter")},
            {Text_kfact, QStringLiteral("Text_kfact")},
            {Text_hiflolmt, QStringLiteral("Text_hiflolmt")},
            {Text_loflolmt, QStringLiteral("Text_loflolmt")},
            {Text_hitmplmt, QStringLiteral("Text_hitmplmt")},
            {Text_lotmplmt, QStringLiteral("Text_lotmplmt")},
            {Text_20maFlo, QStringLiteral("Text_20maFlo")},
            {Text_4maFlo, QStringLiteral("Text_4maFlo")},
            {Text_pressure, QStringLiteral("Text_pressure")},
            {Text_ref_temp, QStringLiteral("Text_ref_temp")},
            {Text_pswd, QStringLiteral("Text_pswd")},
            {Text_maxflo, QStringLiteral("Text_maxflo")},
            {Text_maxfreq, QStringLiteral("Text_maxfreq")},
            {Text_pu, QStringLiteral("Text_pu")},
            {Text_up, QStringLiteral("Text_up")},
            {Text_pipe_id, QStringLiteral("Text_pipe_id")}};
}

QString ConfigurationScreen::EditControlName(const QLineEdit* box) const {
    for (const auto& [control, name] : EditBoxes())
        if (control == box)
            return name;
    return {};
}

QLineEdit* ConfigurationScreen::EditBox(const QString& controlName) const {
    for (const auto& [control, name] : EditBoxes())
        if (name == controlName)
            return control;
    return nullptr;
}

bool ConfigurationScreen::MilliampCarriesTemperature() const {
    constexpr int TemperaturePosition = 1;
    return Combo_420_data_select->currentIndex() == TemperaturePosition;
}

void ConfigurationScreen::EditClicked(QLineEdit* box) {
    if (!AcceptsClick())
        return;
    if (box == Text_pipe_id)
        return Text_pipe_id_Click();
    for (int i = 0; i < 2; ++i)
        if (box == Text_mix_pct[static_cast<std::size_t>(i)])
            return Text_mix_pct_Click(i);

    if (const ConfigEditRow* row = ConfigEditRowForControl(EditControlName(box)))
        RunSettingEdit(*row, box);
}

void ConfigurationScreen::RunSettingEdit(const ConfigEditRow& row, QLineEdit* box) {
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(row.prompt, row.title, {}, row.masked);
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
    if (outcome.shows)
        box->setText(outcome.shownText);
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
    const QString word = PipeUnitWord(SizeUnitName(app.unitTables, app.units.FlowUnitPosition));
    const QString answer = app.Ask().InputBox(PipeIdPrompt(word), ValuePromptTitle);
    if (answer.isEmpty())
        return;
    // The typed size shows while the meter takes it.
    Text_pipe_id->setText(WithUnit(answer, word));
    Text_pipe_id->setText(RunPipeIdEdit(app, answer, word).shownText);
}

void ConfigurationScreen::Command_reset_total_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    if (SetSetting(app, ResetTotalRequest()).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}

void ConfigurationScreen::Command_reset_crc_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    const MsgAnswer answer = app.Ask().MsgBox(
        QStringLiteral("You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"),
        MsgButtons::OkCancel);
    if (answer != MsgAnswer::Ok)
        return;
    if (SetSetting(app, ResetCrcRequest()).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}
