// The configuration screen's refresh procedures: the full refresh of every setting and the live
// refresh of the page timer.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString NoResponse = QStringLiteral("no response");
constexpr int ElapsedTimeChannel = 14;

QString WithUnit(const QString& value, const QString& unit) {
    return value + QLatin1Char(' ') + unit;
}

// The texts the typed read gives instead of a value.
bool IsReadFailureText(const QString& text) {
    return text == QLatin1String("no_resp/") || text == QLatin1String("????") || text == QLatin1String("NaN");
}

} // namespace

// Every step runs even when an earlier one fails: a failed read shows 0 or an empty text.
void ConfigurationScreen::UpdateCfgScreen() {
    HandlerScope scope(*this);
    const UnitTables& tables = app.unitTables;
    const auto flowUnit = [&] { return FlowUnitName(tables, app.units.FlowUnitPosition); };
    const auto temperatureUnit = [&] { return TemperatureUnitName(tables, app.units.TemperatureUnitCode); };
    const auto number = [&](int parameter) { return ReplyNumber(ReadSetting(app, parameter)); };
    const auto byMagnitude = [&](int parameter) { return FormatByMagnitude(number(parameter)); };

    app.Link().TimedWait(200);

    // The units as last read by RefreshUnits; nothing is read here.
    ShowListPosition(Combo_flo_unit, app.units.FlowUnitPosition);
    ShowListPosition(Combo_temp_unit, app.units.TemperatureUnitCode);
    ShowListPosition(Combo_press_unit, app.units.PressureUnitCode);

    // The lists that stand for an output show what the meter reports; a read that failed leaves
    // them as they were.
    const std::array<QComboBox*, 5> displayLines{Combo_dsp1l1, Combo_dsp1l2, Combo_dsp2l1, Combo_dsp2l2,
                                                 Combo_dsp_alt};
    for (std::size_t i = 0; i < displayLines.size(); ++i) {
        const QString reply = ReadSetting(app, 52 + static_cast<int>(i));
        if (!reply.isEmpty())
            ShowListPosition(displayLines[i], ReplyCode(reply));
    }

    Text_cutoff->setText(WithUnit(byMagnitude(29), flowUnit()));
    Text_pipe_id->setText(WithUnit(byMagnitude(32), SizeUnitName(tables, app.units.FlowUnitPosition)));
    Text_pressure->setText(WithUnit(byMagnitude(35), PressureUnitName(tables, app.units.PressureUnitCode)));
    Text_ref_temp->setText(
        WithUnit(FormatByMagnitude(ReplyNumberFromSixth(ReadSetting(app, 37))), temperatureUnit()));
    Text_filter->setText(FormatNumber(number(300), QStringLiteral("0.0")) + QStringLiteral(" Sec"));
    Text_density->setText(byMagnitude(43) + QStringLiteral(" Kg/M3"));
    Text_serial_nb->setText(ReplyValueField(ReadSetting(app, 34)));
    Text_mb_sn->setText(ReplyValueField(ReadSetting(app, 391)));
    Text_bb_sn->setText(ReplyValueField(ReadSetting(app, 392)));
    Text_sns_sn->setText(ReplyValueField(ReadSetting(app, 393)));
    Text_hiflolmt->setText(WithUnit(byMagnitude(102), flowUnit()));
    Text_loflolmt->setText(WithUnit(byMagnitude(103), flowUnit()));
    Text_hitmplmt->setText(
        WithUnit(FormatByMagnitude(ReplyNumberFromSixth(ReadSetting(app, 104))), temperatureUnit()));
    Text_lotmplmt->setText(
        WithUnit(FormatByMagnitude(ReplyNumberFromSixth(ReadSetting(app, 105))), temperatureUnit()));
    Text_kfact->setText(byMagnitude(231));

    const QString dataSelectReply = ReadSetting(app, 31);
    if (!dataSelectReply.isEmpty())
        ShowListPosition(Combo_420_data_select,
                         static_cast<int>(RoundHalfEven(ReplyNumber(dataSelectReply))));
    // Without a reading the mA values keep the unit of the quantity the list shows.
    const bool temperatureOutput = dataSelectReply.isEmpty()
                                       ? Combo_420_data_select->currentIndex() > 0
                                       : RoundHalfEven(ReplyNumber(dataSelectReply)) != 0;
    const auto milliampUnit = [&] { return MilliampUnitName(temperatureOutput, tables, app.units); };
    Text_20maFlo->setText(WithUnit(byMagnitude(25), milliampUnit()));
    Text_4maFlo->setText(WithUnit(byMagnitude(26), milliampUnit()));
    if (const QString reply = ReadSetting(app, 249); !reply.isEmpty())
        ShowListPosition(Combo_namur, ReplyCode(reply));
    if (const QString reply = ReadSetting(app, 243); !reply.isEmpty()) {
        ShowListPosition(cmbOutputSelect, static_cast<int>(RoundHalfEven(ReplyNumber(reply))));
        cmbOutputSelectApply(cmbOutputSelect->currentIndex());
    }

    UpdateFreqValues();

    Text_main_version->setText(QStringLiteral("Firmware Version: ") + ReplyValueField(ReadSetting(app, 23)));
    Text_pswd->setText(MaskedText(ReplyValueField(ReadSetting(app, 42))));

    Display_gas_selection();

    OptionBits = OptionWordOf(number(247));
    ApplyOptionBits();
}

void ConfigurationScreen::updateProcessVariables() {
    const UnitTables& tables = app.unitTables;
    QString reply = ReadSetting(app, 15);
    Text_csv->setText(reply.isEmpty() ? NoResponse
                                      : FormatNumber(ReplyNumber(reply), QStringLiteral("0.00000")) +
                                            QStringLiteral(" V"));

    const QString elapsed = ReadParameterText(app, 21, ElapsedTimeChannel);
    Text_elapsed->setText(IsReadFailureText(elapsed) ? elapsed : elapsed + QStringLiteral(" Hrs"));

    reply = ReadSetting(app, 7);
    Text_vel->setText(reply.isEmpty() ? NoResponse
                                      : FormatNumber(ReplyNumber(reply), QStringLiteral("0.##")) +
                                            QStringLiteral(" Kg/Hr"));

    reply = ReadSetting(app, 0);
    Text_flo_eng->setText(reply.isEmpty()
                              ? NoResponse
                              : WithUnit(FormatNumber(ReplyNumber(reply), QStringLiteral("0.###")),
                                         FlowUnitName(tables, app.units.FlowUnitPosition)));

    reply = ReadSetting(app, 20);
    if (reply.isEmpty()) {
        Text_total->setText(NoResponse);
    } else {
        // A total the meter cannot give as a number is shown as it came, not as a made-up 0.
        const QString total = ReplyValueField(reply);
        Text_total->setText(IsNumericText(total)
                                ? WithUnit(FormatByMagnitude(ValueOfText(total)), app.units.TotalUnitText)
                                : total);
    }

    reply = ReadSetting(app, 12);
    Text_temp->setText(reply.isEmpty()
                           ? NoResponse
                           : WithUnit(FormatNumber(ReplyNumber(reply), QStringLiteral("0.##")),
                                      TemperatureUnitName(tables, app.units.TemperatureUnitCode)));

    reply = ReadSetting(app, 13);
    Text_alarm->setText(reply.isEmpty() ? QStringLiteral("Alarm=no response")
                                        : QStringLiteral("Alarm:") + ReplyValueField(reply));
}

void ConfigurationScreen::updateAlarms() {
    const QString reply = ReadSetting(app, 106);
    const ConfigAlarmList alarms = DecodeConfigAlarms(reply, !reply.isEmpty());
    if (alarms.word)
        AlarmWord = *alarms.word;
    if (alarms.keepOthers) {
        lblAlarms[0]->setText(alarms.lines.value(0));
        return;
    }
    for (std::size_t line = 0; line < lblAlarms.size(); ++line)
        lblAlarms[line]->setText(alarms.lines.value(static_cast<qsizetype>(line)));
}

void ConfigurationScreen::UpdatePasswordLevel() {
    const double level = ReplyNumber(ReadSetting(app, 17));
    lblPasswordLevel->setText(QStringLiteral("Password Level:") +
                              FormatNumber(static_cast<double>(RoundHalfEven(level)), QStringLiteral("0")));
}

// The meter relates the four values; the screen only shows them.
void ConfigurationScreen::UpdateFreqValues() {
    const auto plain = [&](int parameter) {
        return PlainNumberText(ReplyNumber(ReadSetting(app, parameter)));
    };
    Text_maxfreq->setText(QStringLiteral("Max Freq=") + plain(30) + QStringLiteral(" Hz"));
    Text_maxflo->setText(QStringLiteral("Max Flow=") +
                         WithUnit(plain(44), FlowUnitName(app.unitTables, app.units.FlowUnitPosition)));
    Text_pu->setText(QStringLiteral("Pulse per Unit=") + plain(114));
    Text_up->setText(QStringLiteral("Unit per Pulse=") + plain(115));
}
