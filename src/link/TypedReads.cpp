/*
 * Reads meter parameters over the link and turns the replies into numbers, display texts or the
 * current units. A read sends an "R" request through Transact and cuts the value out of the reply;
 * the number and text reads also let AskAboutNaN offer to silence NaN warnings. Display texts take
 * their pattern and unit from a channel, using the unit texts that RefreshUnits keeps up to date.
 * A failed exchange gives NoReading from the numeric read and "no_resp/" from the text read.
 */
#include "link/TypedReads.h"

#include "app/AppState.h"
#include "link/Frames.h"
#include "link/MeterLink.h"
#include "platform/Prompts.h"
#include "tables/NumberText.h"

namespace {

// The value field from the reply's second space on, the space included; empty without one.
QString ValueFrom(const QString& reply) {
    // In "R 022 3.5" the spaces are at indexes 1 and 5, so the result is " 3.5". Searching for
    // them lets numbers of one to three digits work alike.
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    const qsizetype second = reply.indexOf(QLatin1Char(' '), first + 1);
    return second < 0 ? QString() : reply.mid(second);
}

// Raised from the refresh timer as readily as from a click: while the question is open, the
// replies that come in meanwhile do not ask again.
void AskAboutNaN(AppState& app, const QString& reply, int parameter) {
    if (!reply.contains(QLatin1String("NaN")) || app.run.NanDetectDisabled || app.run.NanQuestionOpen)
        return;
    // Must be set before MsgBox, which returns only once answered. A Yes then silences the
    // question for all parameters, as NanDetectDisabled is a single flag.
    app.run.NanQuestionOpen = true;
    const MsgAnswer answer = app.Ask().MsgBox(QStringLiteral("Invalid value detected (NaN), Index =") +
                                                  QString::number(parameter) +
                                                  QStringLiteral("     Do you want to disable Nan Detect ?"),
                                              MsgButtons::YesNo);
    app.run.NanQuestionOpen = false;
    if (answer == MsgAnswer::Yes)
        app.run.NanDetectDisabled = true;
}

int CodeAt(const QString& reply) {
    // Takes two characters from a fixed place: "R 22 17" gives 17.
    return static_cast<int>(RoundHalfEven(ValueOfText(reply.mid(5, 2))));
}

} // namespace

double ReadParameterNumber(AppState& app, int parameter, bool* nanReply) {
    app.link.RxBuffer.clear();
    app.link.RxFrame.clear();
    QString reply;
    const bool read = app.Link().Transact(QStringLiteral("R %1\r").arg(parameter), reply);
    // Written before the failure return, so the caller's flag is set either way: false for a
    // failed read.
    if (nanReply != nullptr)
        *nanReply = read && reply.contains(QLatin1String("NaN"));
    if (!read)
        return NoReading;
    AskAboutNaN(app, reply, parameter);
    return ValueOfText(ValueFrom(reply));
}

QString ReadParameterText(AppState& app, int parameter, int channel) {
    app.link.RxFrame.clear();
    QString reply;
    if (!app.Link().Transact(QStringLiteral("R ") + ThreeDigitNumber(parameter) + QLatin1Char('\r'), reply))
        return QStringLiteral("no_resp/");
    AskAboutNaN(app, reply, parameter);

    const QString value = ValueFrom(reply);
    if (value.isEmpty())
        return QStringLiteral("????");
    // The text keeps the leading space left by ValueFrom, and the channel plays no part.
    if (IsTextParameter(app.parameterTables, parameter))
        return value;

    const DisplayChannel& display = DisplayChannelEntry(app.parameterTables, channel);
    const double number = ValueOfText(value);
    QString text = display.FormatPattern.isEmpty() ? PlainNumberText(number)
                                                   : FormatNumber(number, display.FormatPattern);
    // Kind 0 is kept out, as the number would otherwise end in a lone space.
    if (display.UnitKind >= 1 && display.UnitKind <= 7) {
        // A literal unit comes from the dictionary row numbered like the channel, not like the parameter.
        const QString unit = UnitTextForKind(display.UnitKind, app.units,
                                             DictionaryEntry(app.parameterTables, channel).UnitText);
        text += QLatin1Char(' ') + unit;
    }
    if (reply.contains(QLatin1String("Nan")))
        return QStringLiteral("NaN");
    return text;
}

QString FormatScaled(double value) {
    // The limits are exclusive: 250 takes "0.##", but exactly 100 takes "0.###". Zero and negative
    // values pass no test and take the last pattern.
    const char* pattern = value > 10000  ? "0"
                          : value > 1000 ? "0.#"
                          : value > 100  ? "0.##"
                          : value > 10   ? "0.###"
                          : value > 1    ? "0.####"
                                         : "0.00000";
    return FormatNumber(value, QString::fromLatin1(pattern));
}

QString ReadParameterScaled(AppState& app, int parameter, int channel) {
    // The number is parsed back from the display text, so the channel's pattern has already
    // rounded it.
    return FormatScaled(ValueOfText(ReadParameterText(app, parameter, channel)));
}

QString FormatByMagnitude(double value) {
    // Small values get more places so that their leading digits survive: 0.05 may show seven.
    // Zero, negatives and anything up to 0.001 take the last pattern.
    const char* pattern = value > 10000   ? "0."
                          : value > 1000  ? "0.#"
                          : value > 100   ? "0.##"
                          : value > 10    ? "0.####"
                          : value > 1     ? "0.#####"
                          : value > 0.1   ? "0.######"
                          : value > 0.01  ? "0.#######"
                          : value > 0.001 ? "0.########"
                                          : "0.#########";
    return FormatNumber(value, QString::fromLatin1(pattern));
}

void RefreshUnits(AppState& app) {
    app.Link().TimedWait(100);
    QString reply;
    if (!app.Link().Transact(QStringLiteral("R 022\r"), reply)) {
        // Asked at every panel refresh while the meter is silent: one box at a time.
        if (!app.run.UnitErrorOpen) {
            app.run.UnitErrorOpen = true;
            app.Ask().MsgBox(QStringLiteral("Error in updating unit string"));
            app.run.UnitErrorOpen = false;
        }
        // Without a flow reply the other two units are not asked for, and all units stay as they
        // were.
        return;
    }
    ApplyFlowUnitCode(app.units, app.unitTables, CodeAt(reply));

    // Keeps the flow reply from being read as a temperature code should the exchange leave reply
    // untouched.
    reply.clear();
    app.Link().Transact(QStringLiteral("R 038\r"), reply);
    ApplyTemperatureUnitCode(app.units, app.unitTables, CodeAt(reply));

    reply.clear();
    app.Link().Transact(QStringLiteral("R 036\r"), reply);
    ApplyPressureUnitCode(app.units, app.unitTables, CodeAt(reply));
}
