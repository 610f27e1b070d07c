// ports, read, watch and config: the live reads, the port search and the configuration files.
#include "apps/norix-cli/CliCommands.h"

#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/LiveReadings.h"
#include "core/app/PortProbe.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/logger/CsvLog.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/SerialPort.h"
#include "core/tables/NumberText.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The stable names under /dev/serial/by-id of each device they point to.
QHash<QString, QString> StableNames() {
    // Keyed by the resolved device path, so RunPorts can look a port up by its own canonical path.
    // If two links point to one device, the one listed last stays. A missing folder gives an empty
    // table.
    QHash<QString, QString> names;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System is needed because the links lead to device nodes, which Files alone would leave
    // out.
    for (const QFileInfo& entry : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names.insert(entry.canonicalFilePath(), entry.absoluteFilePath());
    return names;
}

// A parameter by number (0..800) or by its dictionary name, case aside.
std::optional<int> ParameterOf(const ParameterTables& tables, const QString& text) {
    bool number = false;
    const int value = text.toInt(&number);
    // A text that reads as a number is settled here: "801" is refused and not tried as a name.
    if (number)
        return value >= 0 && value <= 800 ? std::optional<int>(value) : std::nullopt;
    for (int p = 0; p < static_cast<int>(tables.ParameterDictionary.size()); ++p) {
        const QString& name = tables.ParameterDictionary[static_cast<std::size_t>(p)].Name;
        // Placeholder rows cannot be found by name, though their numbers are still accepted above.
        // The first row that matches wins.
        if (!name.isEmpty() && name != QLatin1String("END") && name != QLatin1String("Not used") &&
            name.compare(text, Qt::CaseInsensitive) == 0)
            return p;
    }
    return std::nullopt;
}

QString Clean(const QString& text) {
    return text.trimmed();
}

} // namespace

namespace {

// What `ports` says of a probed port.
QString ProbeStatus(ProbeOutcome outcome) {
    switch (outcome) {
    case ProbeOutcome::Answered:
        return QStringLiteral("meter");
    case ProbeOutcome::Silent:
        return QStringLiteral("no meter");
    case ProbeOutcome::Busy:
        return QStringLiteral("busy");
    case ProbeOutcome::NotOpened:
        break;
    }
    return QStringLiteral("cannot be opened");
}

} // namespace

// Walks the port numbers, skips those without an existing device, and builds the JSON list and the
// text table side by side; which of them is printed is decided at the end.
int RunPorts(CliSession& session) {
    if (const int opened = session.OpenTranscript(); opened != ExitDone)
        return opened;
    // 0 stands for no --port, in which case the whole range up to LastProbedPort is walked.
    int given = 0;
    if (const int checked = session.PortOption(given); checked != ExitDone)
        return checked;
    // PortOptionText has left either a COM number or an absolute path, so a leading slash tells
    // the two apart. With a path, the path itself is shown as the name and the JSON "port" is
    // null.
    const bool deviceByHand = session.arguments.port.startsWith(QLatin1Char('/'));
    AppState& app = session.App();
    const QHash<QString, QString> stable = StableNames();
    // One SerialPort serves all the probes, which is why it is closed after each of them below.
    SerialPort probe(*app.platform.ports);
    QJsonArray list;
    QString table;
    // --port lists and probes that one port only.
    const int first = given != 0 ? given : 1;
    const int last = given != 0 ? given : LastProbedPort;
    for (int n = first; n <= last; ++n) {
        const QString device = app.platform.ports->DevicePath(n);
        // A port given by hand that does not exist is skipped too; the empty list then gives the
        // error after the loop.
        if (device.isEmpty() || !QFileInfo::exists(device))
            continue;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        // A by-id path given by hand is its own stable name; for other devices the link is looked
        // up by the file it resolves to.
        const QString byId =
            device.startsWith(QLatin1String("/dev/serial/by-id/")) ? device : stable.value(canonical);
        const QString name = deviceByHand ? device : QStringLiteral("COM%1").arg(n);
        QString reply;
        ProbeOutcome outcome = ProbeOutcome::Silent;
        if (!session.arguments.noProbe) {
            outcome = ProbePort(app, probe, n, &reply);
            if (probe.IsOpen())
                probe.Close();
            CutAtCarriageReturn(reply);
        }
        const bool answered = outcome == ProbeOutcome::Answered;
        // A field without a value is written as null and not left out, so these four keys are
        // present in each entry.
        QJsonObject entry{{QStringLiteral("port"), deviceByHand ? QJsonValue() : QJsonValue(n)},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("device"), device},
                          {QStringLiteral("byId"), byId.isEmpty() ? QJsonValue() : QJsonValue(byId)}};
        // With --no-probe the entry has neither "meter" nor "status", so a port not asked differs
        // from one that was silent, where "meter" is null.
        if (!session.arguments.noProbe) {
            entry.insert(QStringLiteral("meter"),
                         answered ? QJsonValue(Clean(ReplyValue(reply))) : QJsonValue());
            entry.insert(QStringLiteral("status"), ProbeStatus(outcome));
        }
        list.append(entry);
        QString line = deviceByHand ? device : name.leftJustified(7) + QLatin1Char(' ') + device;
        // The stable name is left off where it would repeat the device path.
        if (!byId.isEmpty() && byId != device)
            line += QStringLiteral("  ") + byId;
        if (!session.arguments.noProbe)
            line += answered ? QStringLiteral("  meter: ") + Printable(Clean(ReplyValue(reply)))
                             : QStringLiteral("  ") + ProbeStatus(outcome);
        table += line + QLatin1Char('\n');
    }
    // Finding no port is an error just for a port that was asked for; a search of the range that
    // finds none prints an empty result and ends with ExitDone.
    if (given != 0 && list.isEmpty()) {
        PrintError(session.PortName(given) + QStringLiteral(" does not exist"));
        return ExitNoMeter;
    }
    PrintOut(session.arguments.json ? JsonText(list) + QLatin1Char('\n') : table);
    return ExitDone;
}

// Resolves the operands to numbers before it connects, so a mistyped name ends with ExitUsage and
// the meter is not asked. Then it reads one parameter after another; a failed read is noted in the
// output and the rest are still read.
int RunRead(CliSession& session) {
    AppState& app = session.App();
    const ParameterTables& tables = app.parameterTables;
    QList<int> parameters;
    for (const QString& text : session.arguments.operands) {
        const std::optional<int> parameter = ParameterOf(tables, text);
        if (!parameter) {
            PrintError(QStringLiteral("no parameter ") + Printable(text));
            return ExitUsage;
        }
        parameters.append(*parameter);
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;

    // The unit texts come from the meter's unit codes: read them when a value needs one. Nothing was
    // set on this link, so the reads need no settle wait first.
    bool needsUnits = false;
    for (int p : parameters) {
        // A literal unit text stands in the dictionary row itself, and text parameters show no
        // unit, so neither is a reason to ask for the unit codes.
        const int kind = DictionaryEntry(tables, p).UnitKind;
        needsUnits |= kind != UnitKindNone && kind != UnitKindLiteral && !IsTextParameter(tables, p);
    }
    // Raw output shows the replies as they came and has no use for the units.
    if (needsUnits && !session.arguments.raw)
        ReadUnits(app);

    bool allRead = true;
    QJsonArray values;
    QString text;
    for (int p : parameters) {
        QString reply;
        const bool read = app.Link().Transact(ReadRequest(p), reply);
        allRead &= read;
        const DictionaryRow& row = DictionaryEntry(tables, p);
        // A row without a name is shown by its number.
        const QString name = row.Name.isEmpty() ? QString::number(p) : row.Name;
        QJsonObject entry{{QStringLiteral("parameter"), p}, {QStringLiteral("name"), name}};
        QString shown;
        if (!read) {
            shown = QStringLiteral("no_resp/");
            entry.insert(QStringLiteral("value"), QJsonValue());
        } else if (session.arguments.raw) {
            shown = reply;
            entry.insert(QStringLiteral("reply"), reply);
        } else if (IsTextParameter(tables, p)) {
            shown = Clean(ReplyValue(reply));
            entry.insert(QStringLiteral("value"), shown);
        } else {
            const QString field = ReplyValue(reply);
            const QString unit = UnitTextForKind(row.UnitKind, app.units, row.UnitText);
            // Tested on the text before it is converted. JSON has no NaN, so "value" is null while
            // "text" still says NaN.
            if (field.contains(QLatin1String("NaN")) || field.contains(QLatin1String("Nan"))) {
                shown = QStringLiteral("NaN");
                entry.insert(QStringLiteral("value"), QJsonValue());
            } else {
                const double value = ValueOfText(field);
                shown = PlainNumberText(value);
                // JSON cannot carry an infinity either, so a value that is not finite becomes null
                // here.
                entry.insert(QStringLiteral("value"),
                             std::isfinite(value) ? QJsonValue(value) : QJsonValue());
            }
            if (!unit.isEmpty()) {
                shown += QLatin1Char(' ') + unit;
                entry.insert(QStringLiteral("unit"), unit);
            }
            // "text" holds the number with its unit, as the plain output shows it; "value" stays a
            // bare number.
            entry.insert(QStringLiteral("text"), shown);
        }
        values.append(entry);
        text += name + QStringLiteral(": ") + Printable(shown) + QLatin1Char('\n');
    }
    PrintOut(session.arguments.json ? JsonText(values) + QLatin1Char('\n') : text);
    // What could be read has been printed by now; the exit code alone tells a script that some
    // reads failed.
    return allRead ? ExitDone : ExitRefused;
}

// Runs one reading per round from a single-shot timer inside a local event loop, until --count
// rounds are done or a stop signal comes. Each round prints its line, works out when the next is
// due and starts the timer again. The state of the last round decides the exit code.
int RunWatch(CliSession& session) {
    const qint64 everyMs = session.arguments.everyMs.value_or(500);
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    const bool json = session.arguments.json;
    const bool csv = session.arguments.csv && !json;
    // Printed after Connect, so a failed connection leaves no lone header. The ten columns must
    // match the fields built below: the time, four pairs of value and unit, and the alarms.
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
    qint64 due = 0; // of the next round, in ms on the clock
    // True while a round reads the meter. A stop that arrives then does not quit the loop; the
    // round finishes, prints its line and sees the stop afterwards.
    bool reading = false;
    // Starts as true because Connect succeeded, so silence in the very first round is announced.
    bool answering = true;
    // A timer takes an int of milliseconds: a long interval is waited in pieces.
    const auto waitForDue = [&] {
        // With --every 10000 the wait of 10'000'000 ms is made as 3'600'000 twice and then
        // 2'800'000. A due time already past is clamped to 0 and starts the round at once.
        next.start(static_cast<int>(std::clamp<qint64>(due - clock.elapsed(), 0, 3'600'000)));
    };
    QObject::connect(&stop, &StopSignals::Stop, &loop, [&] {
        if (!reading)
            loop.quit();
    });
    QObject::connect(&next, &QTimer::timeout, &loop, [&] {
        // The end of a piece, or a timer that fired slightly early: the round is not due yet, so
        // wait for the rest.
        if (clock.elapsed() < due) {
            waitForDue();
            return;
        }
        reading = true;
        // Taken before the read, so the time on the line is the start of the round however long
        // the meter takes.
        const QDateTime now = QDateTime::currentDateTime();
        // Machine output carries the offset, so lines from two machines or a clock change order right.
        const QString time =
            json || csv ? IsoTimeText(now) : now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        LiveReadingsView view;
        view.unitErrorMessage = false; // the silent meter is told below, once
        const LiveReadings live = ReadLiveReadings(app, view);
        reading = false;
        // Equal means a change: silent while thought to be answering, or answering while thought
        // silent. The message therefore comes once per change and not once per round.
        if (live.MeterSilent() == answering) {
            answering = !answering;
            PrintMeterAnswering(answering);
        }
        // The order is shared with `names` below and with the CSV header; a change in one must be
        // made in all three.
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
                // A value not read is null, but its key and its entry under "units" are still
                // written.
                line.insert(QLatin1String(names[i]), value.value ? QJsonValue(*value.value) : QJsonValue());
                units.insert(QLatin1String(names[i]), value.unit);
            }
            line.insert(QStringLiteral("units"), units);
            // Null says the status was not read, an empty list that it was read and there are no
            // alarms.
            line.insert(QStringLiteral("alarms"),
                        live.statusRead ? QJsonValue(QJsonArray::fromStringList(alarmList)) : QJsonValue());
            PrintOut(JsonText(line) + QLatin1Char('\n'));
        } else if (csv) {
            QStringList fields{time};
            for (const LiveReading* value : values)
                fields << (value->value ? PlainNumberText(*value->value) : QString()) << value->unit;
            // All alarms share one cell. It is empty both when there are none and when the status
            // was not read; JSON keeps these two apart.
            fields << (live.statusRead ? alarmList.join(QStringLiteral("; ")) : QString());
            for (QString& field : fields)
                field = CsvField(field);
            PrintOut(fields.join(QLatin1Char(',')) + QLatin1Char('\n'));
        } else {
            // The panel's texts; a value not read is "-", never its box's 0.
            const auto shown = [](const LiveReading& value) {
                return value.value ? Clean(value.text) : QStringLiteral("-");
            };
            PrintOut(time + QStringLiteral("  Flow ") + shown(live.flow) + QStringLiteral("  Temp ") +
                     shown(live.temperature) + QStringLiteral("  Total ") + shown(live.total) +
                     QStringLiteral("  Elapsed ") + shown(live.elapsed) + QStringLiteral("  ") +
                     alarms.join(QStringLiteral("; ")) + QLatin1Char('\n'));
        }
        // Silent rounds count as well, so --count 3 ends after three rounds whatever the meter
        // does.
        ++readings;
        if (stop.Received() || (session.arguments.count && readings >= *session.arguments.count)) {
            loop.quit();
            return;
        }
        // Due times on a fixed grid: a slow read does not push every later line back.
        due = readings * everyMs;
        // At 500 ms, a third round that starts at 1000 and ends at 2200 leaves 1500 as the next
        // due time, so the fourth starts at once. If that ends at 2300, the fifth (due 2000)
        // follows directly, and if that ends at 2400 the sixth waits for 2500. Late rounds are
        // caught up, not dropped.
        waitForDue();
    });
    // The first round also comes from the timer, so it runs inside exec(); a quit() called before
    // exec() would have no effect.
    next.start(0);
    loop.exec();
    // A meter that fell silent and came back gives ExitDone; one still silent in the last round
    // gives ExitNoMeter.
    return answering ? ExitDone : ExitNoMeter;
}

namespace {

// Shared by RunConfig's own check before it connects and by FileRefused below, so both refusals
// read the same.
QString RecallRefusedText(const ConfigFileCheck& check) {
    return QStringLiteral("Error detected while reading the file, nothing was sent:\n") +
           ConfigCheckText(check);
}

// The configuration procedures' progress on a terminal: "line k of 92", and the lines the meter did
// not confirm, one by one. Ctrl+C ends a recall after the line it is on.
class TerminalConfigScreen : public ConfigFileScreen {
public:
    void ShowProgress(const QString&) override {}
    void HideProgress() override { ClearProgress(); }
    // The "::" is needed: a plain ShowProgress would find the member above, which does nothing.
    void LineProgress(int line, int lines) override {
        ::ShowProgress(QStringLiteral("line %1 of %2").arg(line).arg(lines));
    }
    void BeginReplay() override {}
    void EndReplay() override {}
    void LineNotConfirmed(Prompts&, const QString& line, const QString& lastReply, bool notSent) override {
        // The progress is cleared first, so the message does not land on the same terminal line.
        HideProgress();
        PrintError((notSent ? QStringLiteral("not restored, too long to send: ")
                            : QStringLiteral("not confirmed: ")) +
                   Printable(line) + QStringLiteral("  meter: ") +
                   (lastReply.isEmpty() ? QStringLiteral("(no reply)") : Printable(lastReply)));
    }
    void FileRefused(Prompts&, const ConfigFileCheck& check) override {
        PrintError(RecallRefusedText(check));
    }
    // Without a StopSignals the answer is no. RunConfig sets one for a recall and none for a save.
    bool StopRequested() override { return stop && stop->Received(); }

    // Not owned: it must outlive the calls made to this screen.
    const StopSignals* stop = nullptr;
};

// The check a recall runs before its first line, without a meter: every line that cannot be
// recalled, with its number and why.
int RunConfigCheck(const QString& path, bool json) {
    const ConfigFileText file = ReadConfigFile(path);
    if (!file.opened) {
        PrintError(QStringLiteral("File Not Found: ") + path);
        return ExitRefused;
    }
    // The same check and parameter list as RunConfig uses before a recall, so a file that passes
    // here is not refused there unless it changes in between.
    const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList());
    if (json) {
        // The first few bad lines and the count of all: a wrong file gives a short answer.
        QJsonArray bad;
        for (const ConfigLineFault& fault : check.faults)
            bad.append(QJsonObject{{QStringLiteral("line"), fault.line},
                                   {QStringLiteral("text"), fault.text},
                                   {QStringLiteral("reason"), fault.reason}});
        QJsonArray tooLong;
        for (const int line : check.tooLong)
            tooLong.append(line);
        QJsonObject answer{
            {QStringLiteral("lines"), check.lines}, {QStringLiteral("recalled"), check.replayed},
            {QStringLiteral("bad"), bad},           {QStringLiteral("badCount"), check.faultCount},
            {QStringLiteral("tooLong"), tooLong},   {QStringLiteral("passed"), check.Passed()}};
        // The key is present just when there is something to tell, unlike the others, which are
        // written each time.
        if (!check.unread.isEmpty())
            answer.insert(QStringLiteral("unread"), check.unread);
        PrintOut(JsonText(answer) + QLatin1Char('\n'));
    } else {
        QString text;
        for (const QString& part :
             {check.Passed() ? QString() : ConfigCheckText(check), ConfigCheckNotes(check)})
            if (!part.isEmpty())
                text += part + QLatin1Char('\n');
        // The counts are given when the file could be read through; otherwise the texts above
        // stand alone.
        if (check.unread.isEmpty())
            text += QStringLiteral("%1 lines, %2 to recall, %3 that cannot be recalled\n")
                        .arg(check.lines)
                        .arg(check.replayed)
                        .arg(check.faultCount);
        PrintOut(text);
    }
    return check.Passed() ? ExitDone : ExitRefused;
}

} // namespace

// Saves the meter's configuration to a file or recalls it from one. All that can be settled
// without the meter comes first: the recall file's check, or the target folder and an existing
// target. Connection, password and transfer follow in that order. At least one operand must be
// there, as first() is taken without a test.
int RunConfig(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    const QString path = QFileInfo(arguments.operands.first()).absoluteFilePath();
    // A word other than "save" takes the recall path.
    const bool save = arguments.subcommand == QLatin1String("save");
    if (!save && arguments.check)
        return RunConfigCheck(path, arguments.json);
    if (!save) {
        // The replay below is given the path and not this text, so what it finds in the file is
        // tested again after it.
        const ConfigFileText file = ReadConfigFile(path);
        if (!file.opened) {
            PrintError(QStringLiteral("File Not Found: ") + path);
            return ExitRefused;
        }
        // Checked before the meter is even asked: a file that fails sends nothing.
        if (const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList());
            !check.Passed()) {
            PrintError(RecallRefusedText(check));
            return ExitRefused;
        }
    }
    // absolutePath() of a file is the folder it lies in. Tested now, so a mistyped folder is
    // reported before the meter is read.
    if (save && !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        PrintError(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
        return ExitRefused;
    }
    const QFileInfo target(path);
    // exists() follows a link and is false when its target is gone; isSymLink() catches that case,
    // so a dangling link also needs --force.
    if (save && (target.exists() || target.isSymLink()) && !arguments.force) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" already exists; --force overwrites it"));
        return ExitRefused;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(InstallationKey::SaveRestoreCode); entered != ExitDone)
        return entered;

    AppState& app = session.App();
    TerminalConfigScreen screen;
    if (save) {
        const ConfigSaveResult result =
            WriteConfigurationFile(app, path, ConfigurationParameterList(), screen);
        if (!result.ok) {
            // The detail may span several lines; they are joined with "; " to keep the message on
            // one. replace() changes its string in place, hence the copy of the const result.
            PrintError(result.error + path + QStringLiteral(" (") +
                       QString(result.detail).replace(QLatin1Char('\n'), QStringLiteral("; ")) +
                       QLatin1Char(')'));
            return ExitRefused;
        }
        // Every value was read and saved; one a recall cannot send back is said, not hidden.
        if (!result.notRestorable.isEmpty())
            PrintError(NotRestorableText(result.notRestorable));
        // Parameter numbers go into the JSON as numbers, not as the texts the result holds. Such
        // parameters do not make the save fail: it still ends with ExitDone.
        QJsonArray notRestorable;
        for (const QString& index : result.notRestorable)
            notRestorable.append(index.toInt());
        PrintOut(arguments.json ? JsonText(QJsonObject{{QStringLiteral("saved"), path},
                                                       {QStringLiteral("notRestorable"), notRestorable}}) +
                                      QLatin1Char('\n')
                                : QStringLiteral("saved ") + path + QLatin1Char('\n'));
        return ExitDone;
    }
    // The file may change the units: they are read again at the end, as on the screen.
    StopSignals stop;
    screen.stop = &stop;
    // Held over the replay and the unit refresh, and cleared before the first return after them. A
    // return added in between would leave it set.
    app.run.ConfigOwnsLink = true;
    const ConfigRecallResult result =
        ReplayConfigurationFile(app, path, ConfigurationParameterList(), screen);
    // A refused file has sent nothing, so the units still hold. After a stopped or partly
    // confirmed recall they are read again, as the lines already sent may have changed them.
    if (result.check.Passed())
        RefreshUnits(app);
    app.run.ConfigOwnsLink = false;
    if (!result.opened || !result.check.Passed())
        return ExitRefused;
    // Lines that are just read back count in `lines` but were not sent. With 92 lines, 2 of them
    // read back, and 3 unconfirmed of which 1 was too long, the text is "90 lines sent, 2 not
    // confirmed, 1 not restored (too long to send)".
    const int sent = result.lines - result.readBackOnly;
    // `unconfirmed` includes the lines that were too long, so they are taken off here to avoid
    // naming them twice.
    const qsizetype unconfirmed = result.unconfirmed.size() - result.notSent.size();
    // A line too long to send is named apart: the meter was never asked to take it.
    const QString notSent =
        result.notSent.isEmpty()
            ? QString()
            : QStringLiteral(", %1 not restored (too long to send)").arg(result.notSent.size());
    // The JSON passes both lists on whole: a line too long to send appears under "notSent" and
    // under "unconfirmed" too.
    if (arguments.json)
        PrintOut(JsonText(QJsonObject{
                     {QStringLiteral("lines"), result.lines},
                     {QStringLiteral("of"), result.check.replayed},
                     {QStringLiteral("unconfirmed"), QJsonArray::fromStringList(result.unconfirmed)},
                     {QStringLiteral("notSent"), QJsonArray::fromStringList(result.notSent)},
                     {QStringLiteral("stopped"), result.stopped}}) +
                 QLatin1Char('\n'));
    else if (result.stopped)
        PrintOut(QStringLiteral("stopped after line %1 of %2, %3 not confirmed%4\n")
                     .arg(result.lines)
                     .arg(result.check.replayed)
                     .arg(unconfirmed)
                     .arg(notSent));
    else
        PrintOut(
            QStringLiteral("%1 lines sent, %2 not confirmed%3\n").arg(sent).arg(unconfirmed).arg(notSent));
    // A recall that was stopped counts as refused even if each line sent so far was confirmed,
    // since the file was not worked through.
    return result.unconfirmed.isEmpty() && !result.stopped ? ExitDone : ExitRefused;
}
