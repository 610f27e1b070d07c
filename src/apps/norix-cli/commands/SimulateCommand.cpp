// simulate: the simulation window's start, halt and readout.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/MeterCommands.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/InstallationSettings.h"
#include "core/simulation/SimulationMeter.h"
#include "core/tables/NumberText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <limits>

namespace {

// A value without a reply is shown as "-", so the line keeps its form when only one of the two
// values was read.
QString Shown(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : Printable(text.trimmed());
}

// The values stay as the text the meter sent and are converted only for JSON. The running flag
// comes from the meter at first and is then updated by RunSimulate after a start or halt that was
// answered.
struct SimulationState {
    QString flow;
    QString temperature;
    bool running = false;
};

// JSON gets a number or, for text that is not numeric, null. A text line looks like "started: flow
// 120  temperature 21  simulating"; with no event the part up to the colon is left out, as for
// show. One call prints one line or object, so a complete run of a simulation gives two: started
// and halted.
void PrintSimulation(const CliArguments& arguments, const SimulationState& state, const QString& event) {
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

// Show, stop and start share everything up to the first readout: connection, startup facts,
// passwords and the three reads. Show ends there and stop sends the halt. Start sets the values,
// selects them, starts, waits for a signal or the end of --for, and halts. Once a start has been
// attempted, each way out sends the halt first, and a new return added after that point must do
// the same.
int RunSimulate(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    // The typed values are checked before connecting, so a bad one costs no exchange with the
    // meter. An option that was not given passes.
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
    // The factory password is taken from the installation's settings, not from the user. Without
    // it the run ends before the simulation calls begin.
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
    // LastReply belongs to the latest exchange, here the read of the running state. Another
    // exchange put in between would change what this test means; the same holds for the tests
    // after the halts.
    if (app.link.LastReply.isEmpty()) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }

    const QString& action = arguments.subcommand;
    if (action == QLatin1String("show")) {
        PrintSimulation(arguments, state, {});
        return ExitDone;
    }
    // Stop is handled ahead of the test for a running simulation, which would otherwise refuse it
    // in just the case it is for.
    if (action == QLatin1String("stop")) {
        // The window's Exit: "S 57 4" whether or not a simulation runs.
        meter.SendHaltOnExit();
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
        meter.SetValueOnce(SimulationParameter::Flow, *arguments.flow);
        state.flow = meter.ReadValueOnce(SimulationParameter::Flow);
    }
    if (arguments.temperature) {
        meter.SetValueOnce(SimulationParameter::Temperature, *arguments.temperature);
        state.temperature = meter.ReadValueOnce(SimulationParameter::Temperature);
    }
    // With --flow alone the selection is flow yes, temperature no, and the temperature is left
    // unselected. The start is sent only if the selection succeeded.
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
    // A stop signal ends the wait through the event loop, so the code after it, with the halt,
    // runs as usual.
    QObject::connect(&stop, &StopSignals::Stop, &loop, &QEventLoop::quit);
    // --for may be longer than one timer interval reaches: the timer is set again for what is left.
    QTimer duration;
    duration.setSingleShot(true);
    QElapsedTimer running;
    running.start();
    // The time left is worked out from the clock started above, so delays between timer shots do
    // not add up. A timer holds at most 2,147,483,647 ms, about 24.8 days. For 30 days,
    // 2,592,000,000 ms, the first shot takes that maximum and the second the remaining 444,516,353
    // ms. The lambda reads forMs without a test, so it may run only when --for was given.
    const auto armFor = [&] {
        const qint64 left = *arguments.forMs - running.elapsed();
        if (left <= 0)
            loop.quit();
        else
            duration.start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())));
    };
    QObject::connect(&duration, &QTimer::timeout, &loop, armFor);
    if (arguments.forMs)
        armFor();
    // A stop that came before the loop began would have no loop to quit, so it is looked for
    // first; the wait is then skipped and the halt follows directly.
    if (!stop.Received())
        loop.exec();

    // The window's Exit: the meter measures again.
    meter.SendHaltOnExit();
    // Without a reply the halt is not known to have worked, so "halted" is not printed and the
    // status is ExitRefused.
    if (app.link.LastReply.isEmpty()) {
        PrintError(QStringLiteral("No response detected to the halt; the meter may still simulate"));
        return ExitRefused;
    }
    state.running = false;
    PrintSimulation(arguments, state, QStringLiteral("halted"));
    return ExitDone;
}

// An empty subcommand means start. The action is checked first, so a misspelt one gets the message
// about the three forms; the options are then held against the form chosen. --for alone does not
// start anything: at least one of the two values is needed.
QString CheckSimulate(const CliArguments& parsed) {
    const QString& action = parsed.subcommand;
    const bool start = action.isEmpty();
    if (!start && action != QLatin1String("stop") && action != QLatin1String("show"))
        return QStringLiteral("simulate takes --flow/--temperature, stop or show");
    if (!parsed.operands.isEmpty())
        return QStringLiteral("unexpected argument ") + parsed.operands.first();
    if (start && !parsed.flow && !parsed.temperature)
        return QStringLiteral("simulate needs --flow V, --temperature T or both");
    if (!start && (parsed.flow || parsed.temperature || parsed.forMs))
        return QStringLiteral("--flow, --temperature and --for go with starting a simulation only");
    // A blank value such as --flow "" counts as given in the tests above, so it is caught here,
    // before RunSimulate connects.
    for (const std::optional<QString>& value : {parsed.flow, parsed.temperature})
        if (value && value->trimmed().isEmpty())
            return QStringLiteral("--flow and --temperature need a value");
    return {};
}

} // namespace

CliCommand SimulateCommand() {
    // The list holds one empty name, the same empty subcommand that CheckSimulate takes as start.
    // It ties the three options to that form, as they are refused with stop and show.
    const QStringList start{QString()};
    return {
        .name = QStringLiteral("simulate"),
        .synopsis =
            QStringLiteral("simulate [--flow V] [--temperature T] [--for S]\nsimulate stop\nsimulate show"),
        .about = QStringLiteral("set the simulated values given, start the meter's simulation of them and\n"
                                "halt it after S seconds or at Ctrl+C, SIGTERM or SIGHUP; a meter that\n"
                                "simulates already is left as it is. stop: halt the meter's simulation.\n"
                                "show: the simulated values and whether the meter simulates"),
        .options = {{QStringLiteral("--flow"), QStringLiteral("the simulated flow"), start},
                    {QStringLiteral("--temperature"), QStringLiteral("the simulated temperature"), start},
                    {QStringLiteral("--for"), QStringLiteral("halt after S seconds"), start}},
        .examples = QStringLiteral(
            "norix-cli --port 3 simulate --flow 120 --for 60\nnorix-cli --port 3 simulate stop"),
        .actions = {QStringLiteral("stop"), QStringLiteral("show")},
        .check = CheckSimulate,
        .run = RunSimulate,
    };
}
