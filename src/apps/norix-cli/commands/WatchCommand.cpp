// watch: the live panel's readings, one line each interval, as text, CSV or JSON.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/LiveReadings.h"
#include "core/logger/CsvLog.h"
#include "core/tables/NumberText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace {

// A single-shot timer drives the rounds inside a local event loop, so the next reading and a stop
// signal both arrive as events. The exit code follows the last round: a meter that fell silent and
// came back still ends with ExitDone.
int RunWatch(CliSession& session) {
    const qint64 everyMs = session.arguments.everyMs.value_or(500);
    // Connecting comes before the CSV header, so a failed connect puts no header on standard
    // output.
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    const bool json = session.arguments.json;
    // With both --json and --csv given, JSON wins and the CSV header is left out.
    const bool csv = session.arguments.csv && !json;
    if (csv)
        PrintOut(QStringLiteral("time,flow,flow_unit,temperature,temperature_unit,total,total_unit,elapsed,"
                                "elapsed_unit,alarms\n"));

    QEventLoop loop;
    StopSignals stop;
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    qint64 readings = 0;
    // Starts at 0, so the first round runs as soon as the loop does.
    qint64 due = 0; // of the next round, in ms on the clock
    bool reading = false;
    bool answering = true;
    // A timer takes an int of milliseconds: a long interval is waited in pieces.
    const auto waitForDue = [&] {
        // A due time already past clamps to 0 and fires at once. One 7,200,000 ms ahead is waited
        // as two pieces of 3,600,000; the timeout slot finds the first piece too early and starts
        // the second.
        next.start(static_cast<int>(std::clamp<qint64>(due - clock.elapsed(), 0, 3'600'000)));
    };
    QObject::connect(&stop, &StopSignals::Stop, &loop, [&] {
        // A stop that arrives while the readings are being taken does not quit here. The round
        // still prints its line, then finds stop.Received() set and quits itself.
        if (!reading)
            loop.quit();
    });
    QObject::connect(&next, &QTimer::timeout, &loop, [&] {
        if (clock.elapsed() < due) {
            waitForDue();
            return;
        }
        reading = true;
        // Taken before the read, so the line carries the time its round began, not the time the
        // meter finished answering.
        const QDateTime now = QDateTime::currentDateTime();
        // Machine output carries the offset, so lines from two machines or a clock change order right.
        const QString time =
            json || csv ? IsoTimeText(now) : now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        LiveReadingsView view;
        view.unitErrorMessage = false; // the silent meter is told below, once
        const LiveReadings live = ReadLiveReadings(app, view);
        reading = false;
        // The two are equal exactly when the state has changed: silent while marked answering, or
        // answering while marked silent. Flipping the flag then makes one message per change, and
        // none while the state lasts.
        if (live.MeterSilent() == answering) {
            answering = !answering;
            PrintMeterAnswering(answering);
        }
        const LiveReading* values[] = {&live.flow, &live.temperature, &live.total, &live.elapsed};
        // Machine output lists alarms: none is an empty list, not the panel's "No alarms".
        const QStringList alarms = live.alarms.lines;
        const QStringList alarmList = live.alarms.none ? QStringList() : alarms;
        if (json) {
            static const char* const names[] = {"flow", "temperature", "total", "elapsed"};
            QJsonObject line{{QStringLiteral("time"), time}};
            QJsonObject units;
            for (int i = 0; i < 4; ++i) {
                const LiveReading& value = *values[i];
                // The unit is written even when the number is null, so the units object always has
                // the same four keys.
                line.insert(QLatin1String(names[i]), value.value ? QJsonValue(*value.value) : QJsonValue());
                units.insert(QLatin1String(names[i]), value.unit);
            }
            line.insert(QStringLiteral("units"), units);
            // Null means the status was not read; an empty list means it was read and held no
            // alarm.
            line.insert(QStringLiteral("alarms"),
                        live.statusRead ? QJsonValue(QJsonArray::fromStringList(alarmList)) : QJsonValue());
            PrintOut(JsonText(line) + QLatin1Char('\n'));
        } else if (csv) {
            QStringList fields{time};
            // Four pairs of number and unit between the time and the alarms make the ten columns
            // of the header. A value not read leaves its field empty but keeps its place, so later
            // columns do not shift. The order of values must match the header.
            for (const LiveReading* value : values)
                fields << (value->value ? PlainNumberText(*value->value) : QString()) << value->unit;
            fields << (live.statusRead ? alarmList.join(QStringLiteral("; ")) : QString());
            for (QString& field : fields)
                field = CsvField(field);
            PrintOut(fields.join(QLatin1Char(',')) + QLatin1Char('\n'));
        } else {
            // The panel's texts; a value not read is "-", never its box's 0.
            const auto shown = [](const LiveReading& value) {
                return value.value ? value.text.trimmed() : QStringLiteral("-");
            };
            PrintOut(time + QStringLiteral("  Flow ") + shown(live.flow) + QStringLiteral("  Temp ") +
                     shown(live.temperature) + QStringLiteral("  Total ") + shown(live.total) +
                     QStringLiteral("  Elapsed ") + shown(live.elapsed) + QStringLiteral("  ") +
                     alarms.join(QStringLiteral("; ")) + QLatin1Char('\n'));
        }
        ++readings;
        // Checked after the line is printed and counted, so --count 1 ends after one line without
        // waiting out an interval.
        if (stop.Received() || (session.arguments.count && readings >= *session.arguments.count)) {
            loop.quit();
            return;
        }
        // Due times on a fixed grid: a slow read does not push every later line back.
        due = readings * everyMs;
        waitForDue();
    });
    next.start(0);
    loop.exec();
    return answering ? ExitDone : ExitNoMeter;
}

} // namespace

CliCommand WatchCommand() {
    return {
        .name = QStringLiteral("watch"),
        .synopsis = QStringLiteral("watch [--every S] [--count N] [--csv]"),
        .about = QStringLiteral("the live readings (time, flow, temperature, total, elapsed time, alarms)\n"
                                "every S seconds until Ctrl+C, or N times; --json and --csv give each\n"
                                "number with its unit apart and the time in ISO 8601 with its offset, a\n"
                                "value not read as null or an empty field (\"-\" in the text lines); the\n"
                                "meter stopping and coming back are told on standard error"),
        .options = {{QStringLiteral("--every"), QStringLiteral("seconds between readings (default 0.5)")},
                    {QStringLiteral("--count"), QStringLiteral("stop after N readings")},
                    {QStringLiteral("--csv"), QStringLiteral("comma-separated lines with a header")}},
        .examples = QStringLiteral(
            "norix-cli --port 3 watch --every 1 --csv\nnorix-cli --port 3 --json watch --count 1"),
        .check = NoOperands,
        .run = RunWatch,
    };
}
