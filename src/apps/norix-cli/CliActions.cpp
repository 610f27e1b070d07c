// reset-total, simulate, kfactor and bus: the main window's reset, the simulation window, the
// K-factor screen and the serial bus window, each through the core steps its window uses.
#include "apps/norix-cli/CliCommands.h"

#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/MeterCommands.h"
#include "core/configuration/BusRequests.h"
#include "core/configuration/BusSettings.h"
#include "core/kfactor/KfactorFile.h"
#include "core/kfactor/KfactorRequests.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/InstallationSettings.h"
#include "core/simulation/SimulationMeter.h"
#include "core/tables/NumberText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace {

// A missing value becomes JSON null, so the key stays in the object and a reader can tell "not
// read" from 0.
QJsonValue JsonNumber(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

QString Shown(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : Printable(text.trimmed());
}

} // namespace

// Asks, connects, enters the password and only then resets. Each step ends the command with its
// own exit code when it fails, so the reset is reached only after all the others passed.
int RunResetTotal(CliSession& session) {
    if (!session.arguments.yes) {
        // Nothing is sent until the technician said yes.
        const std::optional<QString> answer =
            ReadAnswerFromTerminal(QStringLiteral("Reset Total and Elapsed Time? [y/N] "));
        // Tested before the missing answer, so that an interrupted question is reported as stopped
        // and not as a usage error.
        if (StopSignals::AnyReceived()) {
            PrintError(QStringLiteral("stopped"));
            return ExitRefused;
        }
        if (!answer) {
            PrintError(
                QStringLiteral("reset-total asks first on a terminal; give --yes to reset without it"));
            return ExitUsage;
        }
        // Only "y" and "yes" count, in either case and with blanks around them. Anything else, an
        // empty line included, means no.
        const QString word = answer->trimmed().toLower();
        if (word != QLatin1String("y") && word != QLatin1String("yes")) {
            PrintError(QStringLiteral("nothing was reset"));
            return ExitRefused;
        }
    }
    // Connect and EnterPassword return ExitDone to go on; any other code is passed to the caller
    // as it is.
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    if (ResetTotal(session.App().Link()) == ResetTotalOutcome::NoResponse) {
        PrintError(QStringLiteral("No response detected"));
        return ExitRefused;
    }
    PrintOut(session.arguments.json
                 ? JsonText(QJsonObject{{QStringLiteral("reset"), true}}) + QLatin1Char('\n')
                 : QStringLiteral("total and elapsed time reset\n"));
    return ExitDone;
}

namespace {

// The values are kept as the meter's text. The plain output shows that text, and JSON turns it
// into numbers only when it is printed.
struct SimulationState {
    QString flow;
    QString temperature;
    bool running = false;
};

// Prints the state as one line, in JSON or plain text. A run that starts and ends well prints two
// such lines, "started" and "halted", so JSON output is then two objects and not one document.
// Without an event the "event" key is left out.
void PrintSimulation(const CliArguments& arguments, const SimulationState& state, const QString& event) {
    // Text that is not numeric, such as the empty text of a value never read, becomes null instead
    // of a made-up number.
    const auto number = [](const QString& text) {
        return IsNumericText(text) ? QJsonValue(ValueOfText(text)) : QJsonValue();
    };
    if (arguments.json) {
        QJsonObject object{{QStringLiteral("flow"), number(state.flow)},
                           {QStringLiteral("temperature"), number(state.temperature)},
                           {QStringLiteral("simulating"), state.running}};
        if (!event.isEmpty())
            object.insert(QStringLiteral("event"), event);
        PrintOut(JsonText(object) + QLatin1Char('\n'));
        return;
    }
    PrintOut((event.isEmpty() ? QString() : event + QStringLiteral(": ")) + QStringLiteral("flow ") +
             Shown(state.flow) + QStringLiteral("  temperature ") + Shown(state.temperature) +
             (state.running ? QStringLiteral("  simulating\n") : QStringLiteral("  not simulating\n")));
}

} // namespace

// Show, stop and start share the way in: check the typed values, connect, enter the password, then
// read the state as the window does on opening. Show and stop return from their own branches;
// whatever is left is a start, which stays in this function until a signal or the end of --for and
// then halts the simulation. Every path after a start was attempted goes through SendHaltOnExit.
int RunSimulate(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    // Both values are checked before the port is opened, so a mistyped one costs no exchange with
    // the meter.
    for (const std::optional<QString>& value : {arguments.flow, arguments.temperature}) {
        if (!value)
            continue;
        if (const QString refusal = TypedValueRefusal(*value); !refusal.isEmpty()) {
            PrintError(refusal);
            return ExitUsage;
        }
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    // A meter that refuses simulation has no Simulation button on the main window.
    if (ReadStartupFacts(app).simulationBarred) {
        PrintError(QStringLiteral("this meter does not offer simulation"));
        return ExitRefused;
    }
    // The main window's guard opens the simulation window.
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    const InstallationSettings& installation = *app.platform.installation;
    // Fetched before the SimulationMeter exists, because the first thing sent through it is this
    // password.
    const std::optional<QString> factory = installation.Value(InstallationKey::FactoryPassword);
    if (!factory) {
        PrintError(installation.MissingMessage(InstallationKey::FactoryPassword));
        return ExitRefused;
    }

    // What the window does as it opens.
    SimulationMeter meter(app.Link(), app.link);
    meter.WriteAccessPassword(*factory);
    SimulationState state;
    state.flow = meter.ReadValueOnce(SimulationParameter::Flow);
    state.temperature = meter.ReadValueOnce(SimulationParameter::Temperature);
    state.running = meter.ReadSimulationRunning();
    // LastReply is what the latest exchange left, here the read of the running state. If it is
    // empty the values above cannot be relied on, so nothing is printed from them.
    if (app.link.LastReply.isEmpty()) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }

    const QString& action = arguments.subcommand;
    if (action == QLatin1String("show")) {
        PrintSimulation(arguments, state, {});
        return ExitDone;
    }
    if (action == QLatin1String("stop")) {
        // The window's Exit: "S 57 4" whether or not a simulation runs.
        meter.SendHaltOnExit();
        // The halt is judged by its reply: without one the meter's state is unknown, and "halted"
        // must not be reported.
        if (app.link.LastReply.isEmpty()) {
            PrintError(QStringLiteral("No response detected"));
            return ExitRefused;
        }
        state.running = false;
        PrintSimulation(arguments, state, QStringLiteral("halted"));
        return ExitDone;
    }
    if (state.running) {
        // Someone else's simulation: the window would only offer to halt it.
        PrintError(QStringLiteral("the meter simulates already; norix-cli simulate stop halts it"));
        return ExitRefused;
    }

    // The value boxes, then Start with the boxes given ticked.
    if (arguments.flow) {
        // The value is read back after it is set, so the state printed later shows what the meter
        // holds and not what was typed.
        meter.SetValueOnce(SimulationParameter::Flow, *arguments.flow);
        state.flow = meter.ReadValueOnce(SimulationParameter::Flow);
    }
    if (arguments.temperature) {
        meter.SetValueOnce(SimulationParameter::Temperature, *arguments.temperature);
        state.temperature = meter.ReadValueOnce(SimulationParameter::Temperature);
    }
    // The selection tells the meter which of the two values to simulate, by which options were
    // given. The start depends on it: if the selection fails, `&&` keeps the start from being
    // sent.
    const bool selected = meter.SendSelectionOnce(
        SimulationSelection(arguments.flow.has_value(), arguments.temperature.has_value()));
    const bool started = selected && meter.SendStartOnce();
    if (!started) {
        // The meter may have taken the start without its reply reaching us: halt it all the same.
        meter.SendHaltOnExit();
        PrintError(QStringLiteral("No response detected; the simulation was not started"));
        return ExitRefused;
    }
    state.running = true;
    PrintSimulation(arguments, state, QStringLiteral("started"));

    StopSignals stop;
    QEventLoop loop;
    QObject::connect(&stop, &StopSignals::Stop, &loop, &QEventLoop::quit);
    // --for may be longer than one timer interval reaches: the timer is set again for what is left.
    QTimer duration;
    // Single shot, because armFor decides after each timeout whether to set the timer again.
    duration.setSingleShot(true);
    QElapsedTimer running;
    running.start();
    // The time left is counted from the one `running` clock, so several rounds add no drift. A
    // timer takes at most 2147483647 ms, about 24.8 days: for 30 days, 2592000000 ms, the first
    // round uses that maximum and the second the remaining 444516353 ms. `forMs` is dereferenced
    // unchecked, which holds because the timer is first started by the guarded call below.
    const auto armFor = [&] {
        const qint64 left = *arguments.forMs - running.elapsed();
        if (left <= 0)
            loop.quit();
        else
            duration.start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())));
    };
    QObject::connect(&duration, &QTimer::timeout, &loop, armFor);
    // Without --for the timer is never started, and only a stop signal ends the loop.
    if (arguments.forMs)
        armFor();
    // QEventLoop::quit has no effect before exec, so a signal that arrived earlier would be lost
    // and the loop would wait on. Received() catches that case and goes straight to the halt.
    if (!stop.Received())
        loop.exec();

    // The window's Exit: the meter measures again.
    meter.SendHaltOnExit();
    // An unanswered halt is a failure even though the run itself went as asked, because the meter
    // could be left showing simulated values.
    if (app.link.LastReply.isEmpty()) {
        PrintError(QStringLiteral("No response detected to the halt; the meter may still simulate"));
        return ExitRefused;
    }
    state.running = false;
    PrintSimulation(arguments, state, QStringLiteral("halted"));
    return ExitDone;
}

namespace {

// One reading of the curve in two forms: the cells hold the texts the screen would show, for the
// table, and `points` holds numbers, for JSON and the saved file. The lists have one entry for
// each point, point n at index n - 1; `nanPoints` holds point numbers, not indexes.
struct CurveRead {
    QString unitLabel;
    CurveConversion conversion;
    QStringList flowCells;
    QStringList correctionCells;
    QList<KfactorFilePoint> points;
    QList<int> nanPoints;
};

// The screen's load: the factory access level, the flow conversion, then the 20 points.
CurveRead ReadCurve(AppState& app, CurveConversion& conversion) {
    // The lists are filled to their full length first, because the callbacks below assign by
    // index. A point for which no callback comes keeps its empty cells and its missing numbers.
    CurveRead read;
    for (int point = 1; point <= CurvePoints; ++point) {
        read.flowCells << QString();
        read.correctionCells << QString();
        KfactorFilePoint entry;
        entry.point = point;
        read.points << entry;
    }
    KfactorLoadView view;
    // LoadKfactorCurve reports to a screen through these callbacks. Here there is no window that
    // could close during the load, and RunKfactor has already made sure of the factory password,
    // so the first two have nothing to do.
    view.gone = [] { return false; };
    view.factoryPasswordMissing = [] {};
    view.conversionRead = [](const CurveConversion&) {};
    view.flowRead = [&read](int point, const QString& text) { read.flowCells[point - 1] = text; };
    // A correction that is not a number leaves its cell empty and is listed apart, for the warning
    // that RunKfactor prints.
    view.correctionRead = [&read](int point, const CorrectionCell& cell) {
        if (cell.notANumber)
            read.nanPoints << point;
        else
            read.correctionCells[point - 1] = cell.text;
    };
    // The numbers are taken from the raw replies, not from the formatted cells. `conversion` is
    // captured by reference, so the flow is computed with what the load has put into it by then; a
    // copy would hold the state from before the load.
    view.repliesRead = [&read, &conversion](int point, const QString& velocity, const QString& correction) {
        read.points[point - 1].flow = CurveFlowOfReply(velocity, conversion);
        read.points[point - 1].correction = CurveCorrectionOfReply(correction);
    };
    LoadKfactorCurve(app, conversion, view);
    read.conversion = conversion;
    // A unit code that is not known gives "----". This label is written to the saved file and is
    // compared with the label of a file to be loaded.
    const std::optional<KfactorFlowUnit> unit = KfactorFlowUnitOf(conversion.flowUnitCode);
    read.unitLabel = unit ? unit->label : QStringLiteral("----");
    return read;
}

// JSON carries the numbers, with null for a missing one, while the table carries the screen's
// texts, where a missing value is blank.
void PrintCurve(const CliArguments& arguments, const CurveRead& curve) {
    if (arguments.json) {
        QJsonArray points;
        for (const KfactorFilePoint& point : curve.points)
            points.append(QJsonObject{{QStringLiteral("point"), point.point},
                                      {QStringLiteral("flow"), JsonNumber(point.flow)},
                                      {QStringLiteral("correction"), JsonNumber(point.correction)}});
        PrintOut(JsonText(QJsonObject{{QStringLiteral("unit"), curve.unitLabel},
                                      {QStringLiteral("points"), points}}) +
                 QLatin1Char('\n'));
        return;
    }
    QString table = FlowHeaderText(curve.conversion.flowUnitCode).leftJustified(26) +
                    QStringLiteral("  Correction [%]\n");
    for (int n = 0; n < CurvePoints; ++n)
        table += Printable(curve.flowCells[n]).leftJustified(26) + Printable(curve.correctionCells[n]) +
                 QLatin1Char('\n');
    PrintOut(table);
}

QString PointNumbers(const QList<int>& points) {
    QStringList texts;
    for (int point : points)
        texts << QString::number(point);
    return texts.join(QStringLiteral(", "));
}

// A written value is confirmed when the meter's read-back is that number.
bool SameNumber(const std::optional<double>& held, double written) {
    // The tolerance is relative for values above 1 and fixed below: 2500 may differ by 0.0000025,
    // 0.5 by 0.000000001. A reading without a number never confirms anything.
    return held && std::fabs(*held - written) <= 1e-9 * std::max(1.0, std::fabs(written));
}

} // namespace

// Show, save and load all read the curve from the meter first; load needs it for the flow unit and
// the conversion. Whatever can be refused from the command line and the file system alone is
// refused before connecting. Load then prepares all its writes, sends them, and loads the curve
// again to see which values the meter holds.
int RunKfactor(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    const QString& action = arguments.subcommand;
    // Save and load need at least one operand here. The path is made absolute, so messages and
    // JSON name the file in full.
    const QString path = action == QLatin1String("show")
                             ? QString()
                             : QFileInfo(arguments.operands.first()).absoluteFilePath();
    KfactorFileCheck file;
    if (action == QLatin1String("load")) {
        QFile input(path);
        if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly)) {
            PrintError(QStringLiteral("File Not Found: ") + path);
            return ExitRefused;
        }
        // Latin-1 turns each byte into one character, so decoding cannot fail and odd bytes are
        // left for the check to judge. Save writes the same encoding.
        file = CheckKfactorFile(QString::fromLatin1(input.readAll()));
        if (!file.Passed()) {
            PrintError(QStringLiteral("Error detected while reading the file, nothing was sent:\n") +
                       Printable(file.faults.join(QLatin1Char('\n'))));
            return ExitRefused;
        }
    }
    if (action == QLatin1String("save")) {
        const QFileInfo target(path);
        if (!QFileInfo(target.absolutePath()).isDir()) {
            PrintError(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
            return ExitRefused;
        }
        // exists() follows a link and is false when its target is gone, so isSymLink() is asked
        // too; such a link also needs --force.
        if ((target.exists() || target.isSymLink()) && !arguments.force) {
            PrintError(QStringLiteral("File ") + path +
                       QStringLiteral(" already exists; --force overwrites it"));
            return ExitRefused;
        }
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    // The K-factor screen is offered only after the service code.
    if (const int entered =
            session.EnterPassword(InstallationKey::ServiceCode, QStringLiteral("the K-factor curve"));
        entered != ExitDone)
        return entered;
    if (!app.platform.installation->Value(InstallationKey::FactoryPassword)) {
        PrintError(app.platform.installation->MissingMessage(InstallationKey::FactoryPassword));
        return ExitRefused;
    }
    ReadStartupFacts(app); // the software version chooses the curve's parameters
    CurveConversion conversion;
    // The load fills `conversion` as well as the curve. The load action needs it again below to
    // turn the file's flows into velocities.
    CurveRead curve = ReadCurve(app, conversion);
    // A unit code below zero after the load is taken as a silent meter. It must be tested before
    // the curve is printed, saved or compared.
    if (conversion.flowUnitCode < 0) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }
    // Only a warning: the command goes on, and those points have an empty cell.
    if (!curve.nanPoints.isEmpty())
        PrintError(QStringLiteral(" value is set to NaN for point:") + PointNumbers(curve.nanPoints));

    if (action == QLatin1String("show")) {
        PrintCurve(arguments, curve);
        return ExitDone;
    }
    if (action == QLatin1String("save")) {
        // QSaveFile writes to a temporary file and puts it in place at commit(), so after a failed
        // write an existing file still has its old content.
        QSaveFile output(path);
        if (!output.open(QIODevice::WriteOnly) ||
            output.write(KfactorFileText(curve.unitLabel, curve.points).toLatin1()) < 0 || !output.commit()) {
            PrintError(QStringLiteral("the curve could not be written to ") + path);
            return ExitRefused;
        }
        PrintOut(arguments.json ? JsonText(QJsonObject{{QStringLiteral("saved"), path}}) + QLatin1Char('\n')
                                : QStringLiteral("saved ") + path + QLatin1Char('\n'));
        return ExitDone;
    }

    // load: every point is turned into what the screen would write before the first one goes out.
    if (file.unitLabel != curve.unitLabel) {
        // The numbers are not converted between units: a file in another unit would write wrong
        // velocities, so it is refused as a whole.
        PrintError(QStringLiteral("the file's flows are in ") + Printable(file.unitLabel) +
                   QStringLiteral(", the meter's flow unit is ") + curve.unitLabel +
                   QStringLiteral("; nothing was sent"));
        return ExitRefused;
    }
    // The software version decides where the curve's parameters start. ReadStartupFacts must have
    // run before this, as it does above.
    const int base = CurveBaseOf(app.run.FirmwareVersionText);
    // A value ready to be sent: column 0 is the velocity made from the flow, column 1 the
    // correction, the same numbering KfactorEntryOf takes.
    struct Write {
        int point;
        int column;
        QString text;
    };
    QList<Write> writes;
    // A point adds up to two writes, flow first, and a value missing from the file adds none, so
    // the meter keeps what it has there. Any refusal returns while `writes` is only a list, so the
    // curve is never left half written by a bad entry.
    for (const KfactorFilePoint& point : file.points) {
        if (point.flow) {
            // This refusal depends on the conversion alone and not on the point. An empty entry
            // text is the other failure: this one flow gave no velocity.
            const QString refusal = FlowEditRefusal(conversion);
            const KfactorEntry entry = KfactorEntryOf(0, point.flowText, conversion);
            if (!refusal.isEmpty() || entry.text.isEmpty()) {
                PrintError(
                    QStringLiteral("point %1: ").arg(point.point) +
                    (refusal.isEmpty()
                         ? QStringLiteral("the flow cannot be turned into a velocity; nothing was sent")
                         : refusal));
                return ExitRefused;
            }
            writes.append({point.point, 0, entry.text});
        }
        if (point.correction) {
            const KfactorEntry entry = KfactorEntryOf(1, point.correctionText, conversion);
            if (!entry.refusal.isEmpty()) {
                PrintError(QStringLiteral("point %1: ").arg(point.point) + entry.refusal +
                           QStringLiteral("; nothing was sent"));
                return ExitRefused;
            }
            writes.append({point.point, 1, entry.text});
        }
    }
    // No write is judged here, and the others still follow one that went wrong. The read-back
    // below finds the points that did not take.
    for (const Write& write : writes)
        SetKfactorPoint(app.Link(), CurveParameter(base, write.point, write.column), write.text);

    // The screen loads the curve again after its write: the read-back confirms each value.
    KfactorLoadView view;
    // The second load fills its own copy, so the conversion the writes were made with stays as it
    // was.
    CurveConversion again = conversion;
    // Sized in advance for access by index; a point without a reply keeps an empty text.
    QStringList velocityReplies(CurvePoints);
    QStringList correctionReplies(CurvePoints);
    view.gone = [] { return false; };
    view.factoryPasswordMissing = [] {};
    view.conversionRead = [](const CurveConversion&) {};
    view.flowRead = [](int, const QString&) {};
    view.correctionRead = [](int, const CorrectionCell&) {};
    // The raw replies are kept because the texts sent were velocities: comparing flows in the
    // meter's unit would bring the conversion's rounding into the check.
    view.repliesRead = [&](int point, const QString& velocity, const QString& correction) {
        velocityReplies[point - 1] = velocity;
        correctionReplies[point - 1] = correction;
    };
    LoadKfactorCurve(app, again, view);
    QList<int> unconfirmed;
    for (const Write& write : writes) {
        // Both columns go through CurveCorrectionOfReply, since here the velocity too is wanted as
        // the plain number that was sent.
        const QString& reply = (write.column == 0 ? velocityReplies : correctionReplies)[write.point - 1];
        // A point's two writes are neighbours in the list, so comparing with the last entry is
        // enough to name it once: if flow and correction of point 7 both fail, the list gets a
        // single 7.
        if (!SameNumber(CurveCorrectionOfReply(reply), ValueOfText(write.text)) &&
            (unconfirmed.isEmpty() || unconfirmed.last() != write.point))
            unconfirmed << write.point;
    }
    if (arguments.json)
        PrintOut(JsonText(QJsonObject{{QStringLiteral("written"), static_cast<int>(writes.size())},
                                      {QStringLiteral("unconfirmed"), QJsonArray::fromVariantList([&] {
                                           QVariantList list;
                                           for (int point : unconfirmed)
                                               list << point;
                                           return list;
                                       }())}}) +
                 QLatin1Char('\n'));
    else
        PrintOut(QStringLiteral("%1 values written, %2 points not confirmed\n")
                     .arg(writes.size())
                     .arg(unconfirmed.size()));
    // Values may have been written by now; the exit code still reports a failure, so that a script
    // does not take a partly confirmed curve as done.
    if (!unconfirmed.isEmpty()) {
        PrintError(QStringLiteral("not confirmed: point ") + PointNumbers(unconfirmed));
        return ExitRefused;
    }
    return ExitDone;
}

namespace {

// A code outside the four known types is shown by its number, so a readout of such a meter can
// still be printed.
QString BusTypeName(int busMode) {
    switch (busMode) {
    case BusType::None:
        return QStringLiteral("None");
    case BusType::Modbus:
        return QStringLiteral("Modbus");
    case BusType::Hart:
        return QStringLiteral("Hart");
    case BusType::Bacnet:
        return QStringLiteral("BACnet");
    default:
        break;
    }
    return QStringLiteral("code %1").arg(busMode);
}

// The number of a BACnet box as the window shows it after an edit.
long long WholeNumberOf(const QString& text) {
    return RoundHalfEven(ValueOfText(text));
}

// A setting is shown only if the baud read succeeded and the bus type has that setting; baud and
// parity must also have a code found in their lists. JSON keeps every key and puts null for what
// is not shown, while the text form leaves the line out.
void PrintBus(const CliArguments& arguments, const BusReadout& bus) {
    const BusVisibility shown = VisibilityForBusMode(bus.busMode);
    const int baudPosition = BaudPositionOfCode(bus.baudCode);
    const int parityPosition = ParityPositionOfCode(bus.parityCode);
    const bool baud = bus.baudRead && shown.baud && baudPosition >= 0;
    const bool parity = bus.baudRead && shown.parity && parityPosition >= 0;
    // The number is stored as a double, which is exact for whole numbers up to 9007199254740992.
    const auto whole = [](bool show, const std::optional<long long>& value) {
        return show && value ? QJsonValue(static_cast<double>(*value)) : QJsonValue();
    };
    const bool bacnet = bus.baudRead && shown.bacnet;
    if (arguments.json) {
        PrintOut(JsonText(QJsonObject{
                     {QStringLiteral("busType"), BusTypeName(bus.busMode)},
                     {QStringLiteral("busTypeCode"), bus.busMode},
                     {QStringLiteral("baud"),
                      baud ? QJsonValue(BaudEntries()[baudPosition].toInt()) : QJsonValue()},
                     {QStringLiteral("parity"),
                      parity ? QJsonValue(ParityEntries()[parityPosition]) : QJsonValue()},
                     {QStringLiteral("address"), whole(bus.baudRead && shown.address, bus.address)},
                     {QStringLiteral("maxMaster"), whole(bacnet, WholeNumberOf(bus.maxMaster))},
                     {QStringLiteral("id"), whole(bacnet, WholeNumberOf(bus.id))},
                     {QStringLiteral("name"), bacnet ? QJsonValue(bus.name.trimmed()) : QJsonValue()}}) +
                 QLatin1Char('\n'));
        return;
    }
    QString text = QStringLiteral("bus type    ") + BusTypeName(bus.busMode) + QLatin1Char('\n');
    if (baud)
        text += QStringLiteral("baud        ") + BaudEntries()[baudPosition] + QLatin1Char('\n');
    if (parity)
        text += QStringLiteral("parity      ") + ParityEntries()[parityPosition] + QLatin1Char('\n');
    if (bus.baudRead && shown.address && bus.address)
        text += QStringLiteral("address     %1\n").arg(*bus.address);
    // The name is filled in last: in a chain of arg() calls, a "%3" inside an earlier text would
    // be taken for a place to fill.
    if (bacnet)
        text += QStringLiteral("max master  %1\nid          %2\nname        %3\n")
                    .arg(WholeNumberOf(bus.maxMaster))
                    .arg(WholeNumberOf(bus.id))
                    .arg(Printable(bus.name.trimmed()));
    PrintOut(text);
}

// One NAME VALUE of bus set, checked before anything is sent.
struct BusChange {
    QString name;
    QString value;
    // Stays -1 for address, max-master, id and name, which are sent as the typed `value`.
    int code = -1; // type, baud (list position), parity
};

// Returns an empty text when the change is acceptable, otherwise the refusal to print, and fills
// in `code` on the way. The name must already be in lower case. Only what can be judged without
// the meter is checked here; whether the bus type has the setting is decided in RunBus.
QString CheckBusChange(BusChange& change) {
    const QString lower = change.value.trimmed().toLower();
    if (change.name == QLatin1String("type")) {
        // The two lists are matched by position, so a new type must be added at the same place in
        // both. BACnet is shown by the readout but is not accepted as a value here.
        const QStringList names{QStringLiteral("none"), QStringLiteral("modbus"), QStringLiteral("hart")};
        const int codes[] = {BusType::None, BusType::Modbus, BusType::Hart};
        const qsizetype i = names.indexOf(lower);
        if (i < 0)
            return QStringLiteral("type is none, modbus or hart");
        change.code = codes[i];
    } else if (change.name == QLatin1String("baud")) {
        change.code = static_cast<int>(BaudEntries().indexOf(change.value.trimmed()));
        if (change.code < 0)
            return QStringLiteral("baud is one of ") + BaudEntries().join(QStringLiteral(", "));
    } else if (change.name == QLatin1String("parity")) {
        QStringList names;
        for (const QString& entry : ParityEntries())
            names << entry.toLower();
        // RunBus sends this list position to the meter as it is, so the order of ParityEntries
        // must agree with the meter's codes.
        change.code = static_cast<int>(names.indexOf(lower));
        if (change.code < 0)
            return QStringLiteral("parity is odd, even or none");
    } else if (change.name == QLatin1String("address") || change.name == QLatin1String("max-master") ||
               change.name == QLatin1String("id")) {
        // Only the form is tested: "12" passes, "12.5" and "abc" do not. The converted number is
        // dropped, since the typed text is what gets sent.
        bool whole = false;
        change.value.trimmed().toLongLong(&whole);
        if (!whole)
            return change.name + QStringLiteral(" is a whole number");
    } else if (change.name == QLatin1String("name")) {
        if (change.value.isEmpty())
            return QStringLiteral("name needs a text");
    } else {
        return QStringLiteral("no bus setting ") + Printable(change.name) +
               QStringLiteral(" (type, baud, parity, address, max-master, id, name)");
    }
    // Applies to every setting, after its own check has passed.
    if (const QString refusal = TypedValueRefusal(change.value); !refusal.isEmpty())
        return refusal;
    return {};
}

} // namespace

// Show reads the bus settings and prints them. Set first checks all its NAME VALUE pairs, then
// connects, enters the password, reads the current settings and applies the changes in the order
// given. `bus` starts as that readout and is brought up to date from each read-back.
int RunBus(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    const bool set = arguments.subcommand == QLatin1String("set");
    QList<BusChange> changes;
    // Operands are taken in pairs, so four of them give two changes; for show the loop does not
    // run. A single bad pair refuses the whole command before the meter is contacted.
    for (qsizetype i = 0; set && i + 1 < arguments.operands.size(); i += 2) {
        BusChange change;
        change.name = arguments.operands[i].toLower();
        change.value = arguments.operands[i + 1];
        if (const QString refusal = CheckBusChange(change); !refusal.isEmpty()) {
            PrintError(refusal);
            return ExitUsage;
        }
        changes << change;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    // The serial bus window is reached through the configuration screen, behind the password.
    if (set) {
        if (const int entered = session.EnterPassword(); entered != ExitDone)
            return entered;
    }
    MeterLink& link = session.App().Link();
    const std::optional<BusReadout> readout = ReadBusSettings(link, [] { return false; });
    BusReadout bus = *readout;
    if (!bus.typeRead) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }
    if (!set) {
        PrintBus(arguments, bus);
        return ExitDone;
    }
    if (!bus.baudRead) {
        PrintError(QStringLiteral("the meter does not answer the baud rate read: it has no serial bus port"));
        return ExitRefused;
    }

    // Each change as the window's handler makes it: written, settled, read back.
    for (const BusChange& change : changes) {
        // Order matters, because each change is judged by the bus type as it now stands: "type
        // modbus address 5" sends the address to the Modbus parameter, while "address 5 type
        // modbus" uses the one of the former type. A refusal further down leaves the earlier
        // changes in the meter.
        QString reply;
        bool confirmed = true;
        if (change.name == QLatin1String("type")) {
            SetBusSetting(link, BusParameter::BusType, QString::number(change.code));
            ReadBusSetting(link, BusParameter::BusType, reply);
            bus.busMode = static_cast<int>(BusReplyWholeNumber(reply));
            // An empty reply is excluded by itself, so that a number derived from no text cannot
            // pass for the code that was sent. The other settings follow the same rule.
            confirmed = !reply.isEmpty() && bus.busMode == change.code;
            // The address parameter depends on the bus type, so the address known so far no longer
            // applies. It is read again if the new type has one and stays unset if not.
            bus.address.reset();
            if (const std::optional<int> parameter = AddressParameter(bus.busMode)) {
                ReadBusSetting(link, *parameter, reply);
                bus.address = BusReplyWholeNumber(reply);
            }
            if (bus.busMode == BusType::Modbus)
                bus.baudCode = -1; // the window's list is filled again, without a selection
        } else if (change.name == QLatin1String("baud")) {
            // The code to send depends on the bus type as well as on the list position, so it can
            // differ from the table's code for the chosen rate. No code means that this bus type
            // takes no baud rate.
            const std::optional<int> code = BaudCodeToSend(bus.busMode, change.code);
            if (!code) {
                PrintError(
                    QStringLiteral("the baud rate is set for Modbus and BACnet only; the bus type is ") +
                    BusTypeName(bus.busMode));
                return ExitRefused;
            }
            SetBusSetting(link, BusParameter::Baud, QString::number(*code));
            ReadBusSetting(link, BusParameter::Baud, reply);
            const long long held = BusReplyWholeNumber(reply);
            bus.baudCode = static_cast<int>(held);
            confirmed = !reply.isEmpty() && held == *code;
            // The meter confirmed the code, but it is not the one of the rate asked for, because
            // another was sent in its place. The user is told the rate in use, and the change
            // still counts as done.
            if (confirmed && *code != BaudCodeTable[static_cast<std::size_t>(change.code)])
                PrintError(QStringLiteral("baud ") + change.value + QStringLiteral(" is not offered for ") +
                           BusTypeName(bus.busMode) + QStringLiteral("; the meter runs at ") +
                           BaudEntries()[BaudPositionOfCode(held)]);
        } else if (change.name == QLatin1String("parity")) {
            SetBusSetting(link, BusParameter::Parity, QString::number(change.code));
            ReadBusSetting(link, BusParameter::Parity, reply);
            const long long held = BusReplyWholeNumber(reply);
            bus.parityCode = static_cast<int>(held);
            confirmed = !reply.isEmpty() && held == change.code;
        } else {
            // The address goes by the bus type's own parameter, while max-master, id and name
            // exist for BACnet only. The parameter stays empty for all other combinations, which
            // are refused before anything is sent for this change.
            std::optional<int> parameter;
            if (change.name == QLatin1String("address"))
                parameter = AddressParameter(bus.busMode);
            else if (bus.busMode == BusType::Bacnet)
                parameter = change.name == QLatin1String("max-master") ? BusParameter::BacnetMaxMaster
                            : change.name == QLatin1String("id")       ? BusParameter::BacnetId
                                                                       : BusParameter::BacnetName;
            if (!parameter) {
                PrintError(change.name + QStringLiteral(" is not a setting of bus type ") +
                           BusTypeName(bus.busMode));
                return ExitRefused;
            }
            SetBusSetting(link, *parameter, change.value);
            ReadBusSetting(link, *parameter, reply);
            if (change.name == QLatin1String("name")) {
                bus.name = BusReplyValueField(reply);
                // Blanks around the name are ignored on both sides, so padding in the reply is not
                // taken for a difference.
                confirmed = !reply.isEmpty() && bus.name.trimmed() == change.value.trimmed();
            } else {
                const long long held = BusReplyWholeNumber(reply);
                // Compared as numbers and not as text, so a typed "007" is confirmed by a 7 from
                // the meter.
                confirmed = !reply.isEmpty() && held == change.value.trimmed().toLongLong();
                if (change.name == QLatin1String("address"))
                    bus.address = held;
                else
                    (change.name == QLatin1String("id") ? bus.id : bus.maxMaster) = QString::number(held);
            }
        }
        // The first unconfirmed change ends the command and the later ones are not sent. The
        // readout is still printed, to show the state the meter was brought to.
        if (!confirmed) {
            PrintError(QStringLiteral("not confirmed: ") + change.name + QLatin1Char(' ') +
                       Printable(change.value) + QStringLiteral("  meter: ") +
                       (reply.isEmpty() ? QStringLiteral("(no reply)") : Printable(reply)));
            PrintBus(arguments, bus);
            return ExitRefused;
        }
    }
    // Printed from `bus` without another full read; the read-backs have kept it current.
    PrintBus(arguments, bus);
    return ExitDone;
}
