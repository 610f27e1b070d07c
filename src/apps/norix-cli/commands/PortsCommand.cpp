// ports: the COM ports of this machine, their devices and stable names, and which of them a meter
// answers on.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/PortProbe.h"
#include "core/link/Frames.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/SerialPort.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// The stable names under /dev/serial/by-id of each device they point to.
QHash<QString, QString> StableNames() {
    // Each link is resolved to the device it points to, so the table is keyed by real paths such
    // as /dev/ttyUSB0 and holds the link's own path as the value. When two links lead to one
    // device, the later insert replaces the earlier. Without the directory the list is empty and
    // no port gets a stable name.
    QHash<QString, QString> names;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System is needed because links to device nodes count as system files; QDir::Files
    // alone would pass them over.
    for (const QFileInfo& entry : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names.insert(entry.canonicalFilePath(), entry.absoluteFilePath());
    return names;
}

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

// Walks the port numbers and builds the JSON list and the text table side by side, then prints one
// of them at the end. A port that is busy or silent is still listed and does not change the exit
// status.
int RunPorts(CliSession& session) {
    if (const int opened = session.OpenTranscript(); opened != ExitDone)
        return opened;
    int given = 0;
    if (const int checked = session.PortOption(given); checked != ExitDone)
        return checked;
    // A --port that starts with a slash is a device path. It has no COM number to show, so the
    // path serves as the name and the JSON "port" is null.
    const bool deviceByHand = session.arguments.port.startsWith(QLatin1Char('/'));
    AppState& app = session.App();
    const QHash<QString, QString> stable = StableNames();
    // One SerialPort object serves all the probes in turn, so it has to be closed after each
    // before the next number is tried.
    SerialPort probe(*app.platform.ports);
    QJsonArray list;
    QString table;
    // --port lists and probes that one port only.
    const int first = given != 0 ? given : 1;
    // Without --port the range is 1 to LastProbedPort; with --port 3 both ends are 3 and the loop
    // runs once.
    const int last = given != 0 ? given : LastProbedPort;
    for (int n = first; n <= last; ++n) {
        const QString device = app.platform.ports->DevicePath(n);
        // A number without a device behind it is passed over silently; only a port asked for by
        // --port makes this an error, after the loop.
        if (device.isEmpty() || !QFileInfo::exists(device))
            continue;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        // A path given under by-id is kept as given, since the table holds just one link per
        // device and might name another.
        const QString byId =
            device.startsWith(QLatin1String("/dev/serial/by-id/")) ? device : stable.value(canonical);
        const QString name = deviceByHand ? device : QStringLiteral("COM%1").arg(n);
        QString reply;
        // With --no-probe this start value is not a finding: both outputs then leave the status
        // out.
        ProbeOutcome outcome = ProbeOutcome::Silent;
        if (!session.arguments.noProbe) {
            outcome = ProbePort(app, probe, n, &reply);
            if (probe.IsOpen())
                probe.Close();
            CutAtCarriageReturn(reply);
        }
        const bool answered = outcome == ProbeOutcome::Answered;
        QJsonObject entry{{QStringLiteral("port"), deviceByHand ? QJsonValue() : QJsonValue(n)},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("device"), device},
                          {QStringLiteral("byId"), byId.isEmpty() ? QJsonValue() : QJsonValue(byId)}};
        if (!session.arguments.noProbe) {
            entry.insert(QStringLiteral("meter"),
                         answered ? QJsonValue(ReplyValue(reply).trimmed()) : QJsonValue());
            entry.insert(QStringLiteral("status"), ProbeStatus(outcome));
        }
        list.append(entry);
        // "COM3" is padded to seven characters, so the device column lines up for names up to
        // COM9999.
        QString line = deviceByHand ? device : name.leftJustified(7) + QLatin1Char(' ') + device;
        if (!byId.isEmpty() && byId != device)
            line += QStringLiteral("  ") + byId;
        if (!session.arguments.noProbe)
            line += answered ? QStringLiteral("  meter: ") + Printable(ReplyValue(reply).trimmed())
                             : QStringLiteral("  ") + ProbeStatus(outcome);
        table += line + QLatin1Char('\n');
    }
    // An empty list is a failure only for a chosen port. A machine without ports prints an empty
    // list or table and ends with ExitDone.
    if (given != 0 && list.isEmpty()) {
        PrintError(session.PortName(given) + QStringLiteral(" does not exist"));
        return ExitNoMeter;
    }
    PrintOut(session.arguments.json ? JsonText(list) + QLatin1Char('\n') : table);
    return ExitDone;
}

} // namespace

CliCommand PortsCommand() {
    return {
        .name = QStringLiteral("ports"),
        .synopsis = QStringLiteral("ports [--no-probe]"),
        .about = QStringLiteral("list the COM ports of this machine, their devices and stable\n"
                                "/dev/serial/by-id names, and the model a meter answers to \"R 059\"\n"
                                "(or \"no meter\", \"busy\" when another program holds the port);\n"
                                "with --port only that port"),
        .options = {{QStringLiteral("--no-probe"), QStringLiteral("list without asking the meters")}},
        .examples = QStringLiteral("norix-cli ports\nnorix-cli --json ports --no-probe"),
        .check = NoOperands,
        .run = RunPorts,
    };
}
