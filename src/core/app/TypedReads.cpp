/*
 * Asks the meter for single parameters with "R" requests and turns the replies into numbers,
 * optional readings or display texts. The parameter reads clear the received frame, run the
 * exchange, raise the NaN question if the reply calls for it, and only then convert the reply.
 * ReadParameterScaled builds on ReadParameterText, which builds on ReadParameterDisplay. The unit
 * reads fill the unit state in AppState that the display texts are formatted with, so the units
 * have to be read before those texts can carry the meter's current ones.
 */
#include "core/app/TypedReads.h"

#include "core/app/AppState.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/link/ReplyText.h"
#include "core/platform/Prompts.h"
#include "core/tables/NumberText.h"

namespace {

// Raised from the refresh timer as readily as from a click: while the question is open, the
// replies that come in meanwhile do not ask again.
void AskAboutNaN(AppState& app, const QString& reply, int parameter) {
    // The open flag is tested here because a refresh tick can re-enter this function while MsgBox
    // is still waiting below.
    if (!reply.contains(QLatin1String("NaN")) || app.run.NanDetectDisabled || app.run.NanQuestionOpen)
        return;
    // Raised before the box opens and lowered only once it is answered, so the flag covers the
    // whole wait.
    app.run.NanQuestionOpen = true;
    const MsgAnswer answer = app.Ask().MsgBox(QStringLiteral("Invalid value detected (NaN), Index =") +
                                                  QString::number(parameter) +
                                                  QStringLiteral("     Do you want to disable Nan Detect ?"),
                                              MsgButtons::YesNo);
    app.run.NanQuestionOpen = false;
    if (answer == MsgAnswer::Yes)
        app.run.NanDetectDisabled = true;
}

} // namespace

double ReadParameterNumber(AppState& app, int parameter, bool* nanReply) {
    app.link.RxBuffer.clear();
    app.link.RxFrame.clear();
    QString reply;
    const bool read = app.Link().Transact(QStringLiteral("R %1\r").arg(parameter), reply);
    // Set before the early return, so the caller's flag is written on both paths: a failed read
    // gives false together with NoReading.
    if (nanReply != nullptr)
        *nanReply = read && reply.contains(QLatin1String("NaN"));
    if (!read)
        return NoReading;
    AskAboutNaN(app, reply, parameter);
    // The answer to the question does not change this reading; it only decides whether later NaN
    // replies ask again.
    return ValueOfText(ReplyValueFromSecondSpace(reply));
}

Reading ReadParameterReading(AppState& app, int parameter) {
    app.link.RxBuffer.clear();
    app.link.RxFrame.clear();
    QString reply;
    if (!app.Link().Transact(QStringLiteral("R %1\r").arg(parameter), reply))
        return {};
    AskAboutNaN(app, reply, parameter);
    // answered is true even if the reply holds no number; the empty value alone tells that case.
    // The {} above means that no valid reply came at all.
    return {true, ReplyReading(reply)};
}

DisplayReading ReadParameterDisplay(AppState& app, int parameter, int channel) {
    app.link.RxFrame.clear();
    QString reply;
    if (!app.Link().Transact(ReadRequest(parameter), reply))
        return {QStringLiteral("no_resp/"), {}};
    AskAboutNaN(app, reply, parameter);
    // Text and reading come from the same reply, so a caller can show the one and compute with the
    // other without a second exchange.
    return {ReplyDisplayText(app.parameterTables, app.units, reply, parameter, channel),
            {true, ReplyReading(reply)}};
}

QString NotReadText(const DisplayReading& read) {
    // A failure text passes through unchanged. Any other text was formatted from a reply without a
    // usable number, so a "0.00" with answered set becomes "NaN" instead of passing for a real
    // zero.
    if (read.text == QLatin1String("no_resp/") || read.text == QLatin1String("????") ||
        read.text == QLatin1String("NaN"))
        return read.text;
    return read.reading.answered ? QStringLiteral("NaN") : QStringLiteral("no_resp/");
}

QString ReadParameterText(AppState& app, int parameter, int channel) {
    return ReadParameterDisplay(app, parameter, channel).text;
}

QString FormatScaled(double value) {
    // The comparisons are strict, so a value on a bound takes the finer pattern: 100 gets "0.###"
    // and 100.5 gets "0.##".
    const char* pattern = value > 10000  ? "0"
                          : value > 1000 ? "0.#"
                          : value > 100  ? "0.##"
                          : value > 10   ? "0.###"
                          : value > 1    ? "0.####"
                                         : "0.00000";
    return FormatNumber(value, QString::fromLatin1(pattern));
}

QString ReadParameterScaled(AppState& app, int parameter, int channel) {
    // The magnitude is judged on the number as the display text shows it, already rounded by the
    // channel's pattern, not on the raw reply.
    return FormatScaled(ValueOfText(ReadParameterText(app, parameter, channel)));
}

QString FormatByMagnitude(double value) {
    // Bounds are strict here too: 0.05 fails the test against 0.1, passes the one against 0.01 and
    // gets seven decimals.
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
    ReadUnits(app);
}

void ReadUnits(AppState& app) {
    // Asked at every panel refresh while the meter is silent: one box at a time.
    if (!ReadUnitCodes(app) && !app.run.UnitErrorOpen) {
        app.run.UnitErrorOpen = true;
        app.Ask().MsgBox(QStringLiteral("Error in updating unit string"));
        app.run.UnitErrorOpen = false;
    }
}

bool ReadUnitCodes(AppState& app) {
    UnitState& units = app.units;
    QString reply;
    // The flow reply alone decides the result. Without it the other two codes are not asked for,
    // and their units and read marks stay as they were.
    if (!app.Link().Transact(QStringLiteral("R 022\r"), reply)) {
        units.FlowCodeRead.reset();
        return false;
    }
    // A code the meter did not give (no reply, "NaN", no number) leaves its unit as it was, and
    // marks it not read rather than taking the 0 such a reply reads as.
    std::optional<int> code = ReplyUnitCodeRead(reply);
    if (code)
        ApplyFlowUnitCode(units, app.unitTables, *code);
    // A number that UnitCodeToPosition does not accept still counts as not read, although it was
    // handed to ApplyFlowUnitCode.
    units.FlowCodeRead = code && UnitCodeToPosition(*code) ? code : std::nullopt;

    // Emptied so that the flow reply cannot be taken for a temperature code if this exchange
    // brings nothing; its result is not checked.
    reply.clear();
    app.Link().Transact(QStringLiteral("R 038\r"), reply);
    code = ReplyUnitCodeRead(reply);
    if (code)
        ApplyTemperatureUnitCode(units, app.unitTables, *code);
    // A code without a name in the unit table is marked not read.
    units.TemperatureCodeRead =
        code && !TemperatureUnitName(app.unitTables, *code).isEmpty() ? code : std::nullopt;

    reply.clear();
    app.Link().Transact(QStringLiteral("R 036\r"), reply);
    code = ReplyUnitCodeRead(reply);
    if (code)
        ApplyPressureUnitCode(units, app.unitTables, *code);
    units.PressureCodeRead = code && !PressureUnitName(app.unitTables, *code).isEmpty() ? code : std::nullopt;
    // True even if the temperature or pressure code is missing; their read marks tell that.
    return true;
}
