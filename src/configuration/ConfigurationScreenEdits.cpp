// The configuration screen's setting edits: a click on a setting box asks for the value, sets it in
// the meter and shows the meter's read-back, which is the verdict. The screen checks no range.
#include "configuration/ConfigurationScreen.h"

#include "app/AppState.h"
#include "app/BrandProfile.h"
#include "app/TypedReads.h"
#include "configuration/ConfigRequests.h"
#include "configuration/ConfigScreenRules.h"
#include "link/Frames.h"
#include "platform/Prompts.h"
#include "tables/NumberText.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

// One setting's edit as data: EditClicked fills it in for the clicked box and RunSettingEdit
// carries it out. The defaults describe the common case of a visible number with no follow-up, so
// a branch names just what differs.
struct ConfigurationScreen::SettingEdit {
    // What runs after the set and its read-back: UpdateCfgScreen, UpdateFreqValues or nothing.
    enum class Then { Nothing, FullRefresh, FrequencyValues };

    QLineEdit* box = nullptr;
    QString prompt;
    QString setPrefix;                                  // "S 029 "
    QString readBack;                                   // with its CR; empty: the set is not read back
    std::function<QString(const QString& reply)> shown; // empty: the box is not set
    Then then = Then::Nothing;
    QString title = ValuePromptTitle;
    bool masked = false;
    bool sendAsTyped = false; // else the plain text of the answer's leading number
};

namespace {

QString WithUnit(const QString& value, const QString& unit) {
    return value + QLatin1Char(' ') + unit;
}

} // namespace

// The unit follows the combo box's selection at the moment of the call: position 1 marks the 4 and
// 20 mA values as temperatures.
QString ConfigurationScreen::MilliampUnit() const {
    constexpr int TemperaturePosition = 1;
    return MilliampUnitName(Combo_420_data_select->currentIndex() == TemperaturePosition, app.unitTables,
                            app.units);
}

// Turns the clicked box into a SettingEdit by comparing pointers, then runs it. A new box needs
// its own branch here, since one that matches none is ignored.
void ConfigurationScreen::EditClicked(QLineEdit* box) {
    if (!AcceptsClick())
        return;
    // The pipe size and the mix percentages have procedures of their own. Text_pipe_id_Click makes
    // no AcceptsClick test itself and relies on the one above.
    if (box == Text_pipe_id)
        return Text_pipe_id_Click();
    for (int i = 0; i < 2; ++i)
        if (box == Text_mix_pct[static_cast<std::size_t>(i)])
            return Text_mix_pct_Click(i);

    using Then = SettingEdit::Then;
    // The unit lambdas look the unit up when the reply is formatted, not when the edit is built,
    // so the text carries the unit held at that moment.
    const auto flowUnit = [this] { return FlowUnitName(app.unitTables, app.units.FlowUnitPosition); };
    const auto temperatureUnit = [this] {
        return TemperatureUnitName(app.unitTables, app.units.TemperatureUnitCode);
    };
    const auto pressureUnit = [this] { return PressureUnitName(app.unitTables, app.units.PressureUnitCode); };
    // The unit function is captured by copy because the returned lambda outlives this parameter.
    const auto byMagnitudeWith = [](std::function<QString()> unit) {
        return
            [unit](const QString& reply) { return WithUnit(FormatByMagnitude(ReplyNumber(reply)), unit()); };
    };
    // Same pattern as byMagnitudeWith, with the number written by PlainNumberText instead.
    const auto plainWith = [](std::function<QString()> unit) {
        return [unit](const QString& reply) { return WithUnit(PlainNumberText(ReplyNumber(reply)), unit()); };
    };
    const auto milliampUnit = [this] { return MilliampUnit(); };

    SettingEdit edit;
    edit.box = box;
    if (box == Text_cutoff) {
        edit.prompt = QStringLiteral("Enter Cutoff in selected flow unit");
        edit.setPrefix = QStringLiteral("S 029 ");
        edit.readBack = QStringLiteral("R 029\r");
        edit.shown = byMagnitudeWith(flowUnit);
    } else if (box == Text_filter) {
        edit.prompt = QStringLiteral("filter (0.1-1.0)");
        edit.setPrefix = QStringLiteral("S 300 ");
        edit.readBack = QStringLiteral("R 300\r");
        edit.shown = [](const QString& reply) {
            return FormatByMagnitude(ReplyNumber(reply)) + QStringLiteral(" sec");
        };
    } else if (box == Text_kfact) {
        edit.prompt = QStringLiteral("Enter K factor");
        edit.setPrefix = QStringLiteral("S 231 ");
        edit.readBack = QStringLiteral("R 231\r");
        edit.shown = [](const QString& reply) { return FormatByMagnitude(ReplyNumber(reply)); };
    } else if (box == Text_hiflolmt) {
        edit.prompt = QStringLiteral("Enter Hi Flow Alarm");
        edit.setPrefix = QStringLiteral("S 102 ");
        edit.readBack = QStringLiteral("R 102\r");
        edit.shown = byMagnitudeWith(flowUnit);
    } else if (box == Text_loflolmt) {
        edit.prompt = QStringLiteral("Enter Lo Flow Alarm");
        edit.setPrefix = QStringLiteral("S 103 ");
        edit.readBack = QStringLiteral("R 103\r");
        edit.shown = plainWith(flowUnit);
    } else if (box == Text_hitmplmt) {
        edit.prompt = QStringLiteral("Enter Hi Temp Limit");
        edit.setPrefix = QStringLiteral("S 104 ");
        edit.readBack = QStringLiteral("R 104\r");
        edit.shown = byMagnitudeWith(temperatureUnit);
    } else if (box == Text_lotmplmt) {
        edit.prompt = QStringLiteral("Enter Lo Temp Limit");
        edit.setPrefix = QStringLiteral("S 105 ");
        edit.readBack = QStringLiteral("R 105 \r");
        edit.shown = byMagnitudeWith(temperatureUnit);
    } else if (box == Text_20maFlo) {
        edit.prompt = QStringLiteral("Enter 20 ma value for flow");
        edit.setPrefix = QStringLiteral("S 025 ");
        edit.readBack = QStringLiteral("R 025\r");
        edit.shown = byMagnitudeWith(milliampUnit);
    } else if (box == Text_4maFlo) {
        edit.prompt = QStringLiteral("Enter 4 ma value for flow");
        edit.setPrefix = QStringLiteral("S 026 ");
        edit.readBack = QStringLiteral("R 026\r");
        edit.shown = byMagnitudeWith(milliampUnit);
    } else if (box == Text_pressure) {
        edit.prompt = QStringLiteral("Enter reference pressure");
        edit.setPrefix = QStringLiteral("S 035 ");
        edit.readBack = QStringLiteral("R 035\r");
        edit.shown = plainWith(pressureUnit);
        edit.then = Then::FullRefresh;
    } else if (box == Text_ref_temp) {
        edit.prompt = QStringLiteral("Reference Temperature");
        edit.setPrefix = QStringLiteral("S 037 ");
        edit.readBack = QStringLiteral("R 037\r");
        // Spelled out because the value is taken with ReplyNumberFromSixth, where plainWith would
        // use ReplyNumber.
        edit.shown = [temperatureUnit](const QString& reply) {
            return WithUnit(PlainNumberText(ReplyNumberFromSixth(reply)), temperatureUnit());
        };
        edit.then = Then::FullRefresh;
    } else if (box == Text_pswd) {
        edit.prompt = QStringLiteral("Enter new password:");
        edit.title = QStringLiteral("Password setting");
        edit.masked = true;
        // A password is text: as a number, 12ab would shrink to 12. The box gets the masked form
        // of what the meter returns.
        edit.sendAsTyped = true;
        edit.setPrefix = QStringLiteral("S 042 ");
        edit.readBack = QStringLiteral("R 042\r");
        edit.shown = [](const QString& reply) { return MaskedText(ReplyValueField(reply)); };
    } else if (box == Text_maxflo) {
        edit.prompt = QStringLiteral("Maximum flow");
        edit.setPrefix = QStringLiteral("S 044 ");
        edit.readBack = QStringLiteral("R 044\r");
        edit.shown = [flowUnit](const QString& reply) {
            return QStringLiteral("Max Flow=") + WithUnit(PlainNumberText(ReplyNumber(reply)), flowUnit());
        };
        edit.then = Then::FrequencyValues;
    } else if (box == Text_maxfreq) {
        edit.prompt = QStringLiteral("Enter Max Freq");
        edit.setPrefix = QStringLiteral("S 030 ");
        edit.readBack = QStringLiteral("R 030 \r");
        // With no shown function the read-back request still goes out, but its reply is not put in
        // the box; UpdateFreqValues follows.
        edit.then = Then::FrequencyValues;
    } else if (box == Text_pu) {
        edit.prompt = QStringLiteral("Enter pulse per unit of flow");
        edit.setPrefix = QStringLiteral("S 114 ");
        // Neither this edit nor the next has a read-back, so no text is set from a reply here;
        // UpdateFreqValues runs straight after the set.
        edit.then = Then::FrequencyValues;
    } else if (box == Text_up) {
        edit.prompt = QStringLiteral("Enter units of flow per pulse");
        edit.setPrefix = QStringLiteral("S 115 ");
        edit.then = Then::FrequencyValues;
    } else {
        return;
    }
    RunSettingEdit(edit);
}

// Asks, sets, reads back, then runs the follow-up, in that order. An empty answer or a refused
// text returns early and leaves both the meter and the box as they were.
void ConfigurationScreen::RunSettingEdit(const SettingEdit& edit) {
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(edit.prompt, edit.title, {}, edit.masked);
    if (answer.isEmpty())
        return;
    QString value;
    if (edit.sendAsTyped) {
        // Only typed text needs this test, since it goes into the request unchanged; a number is
        // rebuilt by PlainNumberText first.
        const QString refusal = TypedValueRefusal(answer);
        if (!refusal.isEmpty()) {
            app.Ask().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning);
            return;
        }
        value = answer;
    } else {
        value = PlainNumberText(ValueOfText(answer));
    }
    // For the cutoff, an answer of 12.5 goes out as S 029 12.5 and a CR; the space before the
    // value comes from the prefix.
    SetSetting(app, edit.setPrefix + value + QLatin1Char('\r'));

    if (!edit.readBack.isEmpty()) {
        const QString reply = Exchange(app, edit.readBack);
        // The box takes the meter's value, not the typed one: if the meter keeps 10 after 50 was
        // typed, the box shows 10.
        if (edit.shown)
            edit.box->setText(edit.shown(reply));
    }
    // Reached whether or not the meter replied, as neither reply is tested above.
    switch (edit.then) {
    case SettingEdit::Then::FullRefresh:
        UpdateCfgScreen();
        break;
    case SettingEdit::Then::FrequencyValues:
        UpdateFreqValues();
        break;
    case SettingEdit::Then::Nothing:
        break;
    }
}

// The pipe size goes with eight decimals, and the set's own reply carries the new value.
void ConfigurationScreen::Text_pipe_id_Click() {
    HandlerScope scope(*this);
    // Fetched once, so the prompt, the typed value and the confirmed value carry the same unit
    // word.
    const QString word = PipeUnitWord(SizeUnitName(app.unitTables, app.units.FlowUnitPosition));
    const QString answer = app.Ask().InputBox(QStringLiteral("Enter Pipe Id in ") + word, ValuePromptTitle);
    if (answer.isEmpty())
        return;
    // Shows the typed text while the set is under way; the value from the meter's reply replaces
    // it below.
    Text_pipe_id->setText(WithUnit(answer, word));
    // An answer of 2.067 goes out as S 032 2.06700000 and a CR.
    const QString reply = SetSetting(
        app, QStringLiteral("S 032 ") + FixedDecimalsForMeter(ValueOfText(answer), 8) + QLatin1Char('\r'));
    Text_pipe_id->setText(WithUnit(FormatByMagnitude(ReplyNumber(reply)), word));
}

void ConfigurationScreen::Command_reset_total_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    // Sent without asking first, unlike the CRC command. A reply's content is not examined; only
    // an empty one brings the message.
    if (SetSetting(app, QStringLiteral("S 57 2\r")).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}

void ConfigurationScreen::Command_reset_crc_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    const MsgAnswer answer = app.Ask().MsgBox(
        QStringLiteral("You are about to re-calculate and set the CRC for critical data.  OK to proceed ?"),
        MsgButtons::OkCancel);
    // Anything but Ok ends here, before the request is sent.
    if (answer != MsgAnswer::Ok)
        return;
    // As with the total, an empty reply alone means no response.
    if (SetSetting(app, QStringLiteral("S 57 159\r")).isEmpty())
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}
