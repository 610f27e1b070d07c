/*
 * Takes one command from its parsed arguments to an open port with a meter behind it. The
 * constructor wires settings, prompts, clock and port lookup into a platform and builds the shared
 * state on it. Connect then opens the transcript and the port, and EnterPassword hands a password
 * to the prompts, from where the meter's check fetches it. LockMeter undoes that at the end,
 * guided by the flag EnterPassword leaves behind. Failing steps print their own message and return
 * an exit code, so a caller only has to pass the code on.
 */
#include "apps/norix-cli/CliSession.h"

#include "apps/norix-cli/StopSignals.h"
#include "core/app/AccessPassword.h"
#include "core/app/MeterCommands.h"
#include "core/app/PortProbe.h"
#include "core/link/MeterLink.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/SerialPort.h"
#include "core/platform/UserName.h"
#include "core/tables/NumberText.h"

#include <cstdio>
#include <unistd.h>

namespace {

const QString MeterLineSettings = QStringLiteral("115200,n,8,1");

// A device path given by hand stands for the one port the command uses.
class FixedPortDirectory : public PortDirectory {
public:
    explicit FixedPortDirectory(QString device) : device(std::move(device)) {}
    // The number is ignored: PortOption reports 1 for a device path, and any number leads to the
    // same device.
    QString DevicePath(int) const override { return device; }

private:
    QString device;
};

} // namespace

void PrintOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushed each time, so output keeps its order with the messages on standard error and a
    // failed write shows in the stream's error flag.
    std::fflush(stdout);
}

bool OutputFailed() {
    // The error flag stays set once a write has failed, so one call at the end also finds a
    // failure from an earlier PrintOut.
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

void PrintError(const QString& text) {
    std::fprintf(stderr, "norix-cli: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// The arguments are kept by reference and must outlive the session. The platform holds plain
// pointers to members declared before app, so app is built last and destroyed first; keep that
// order in the class.
CliSession::CliSession(const CliArguments& arguments)
    : arguments(arguments), settings(SettingsStore::DefaultFileName()),
      installation(InstallationSettings::Load(InstallationSettings::DefaultCandidates())) {
    // The windows' port, folders and chart settings are theirs; a script run changes none of them.
    settings.SetReadOnly();
    const bool devicePath = arguments.port.startsWith(QLatin1Char('/'));
    if (devicePath)
        directory = std::make_unique<FixedPortDirectory>(arguments.port);
    else
        directory = std::make_unique<PortDirectory>(&settings);

    Platform platform;
    platform.settings = &settings;
    platform.installation = &installation;
    platform.prompts = &prompts;
    platform.clock = &clock;
    platform.ports = directory.get();
    platform.userName = SystemLogonUserName;
    // _Exit runs no destructors and flushes no streams, hence the flush of every open stream
    // before it.
    platform.endProgram = [] {
        std::fflush(nullptr);
        std::_Exit(ExitDone);
    };
    app = std::make_unique<AppState>(platform);
    app->run.LogonUserName = SystemLogonUserName();
    // Nobody is there to answer the question; a "NaN" reply reads as the windows read it then.
    app->run.NanDetectDisabled = true;
    app->link.ChecksumDisabled = arguments.noChecksum;
    if (arguments.timeoutMs)
        app->link.ReplyTimeoutMs = *arguments.timeoutMs;
    // Filled here and not on connecting, because RunParams reads the dictionary without any meter.
    FillUnitTablesAndDictionary(app->unitTables, app->parameterTables);
}

CliSession::~CliSession() {
    // Runs before the members go, so the link has no transcript to write to while app is torn
    // down.
    app->link.transcript = nullptr;
}

bool CliSession::OutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

QString CliSession::DevicePath() const {
    return app->MainPort().DevicePath();
}

int CliSession::OpenTranscript() {
    // The link's pointer doubles as the "already open" mark: a second call neither reopens the
    // file nor starts it anew.
    if (app->link.transcript)
        return ExitDone;
    // A file named with --transcript wins; standard error gets the transcript only under --verbose
    // without a file.
    if (arguments.transcript.isEmpty()) {
        if (arguments.verbose && transcript.Open(stderr))
            app->link.transcript = &transcript;
        return ExitDone;
    }
    if (!transcript.Open(arguments.transcript)) {
        PrintError(QStringLiteral("the transcript ") + arguments.transcript +
                   QStringLiteral(" cannot be written: ") + transcript.ErrorText());
        return ExitUsage;
    }
    app->link.transcript = &transcript;
    return ExitDone;
}

int CliSession::PortOption(int& portNumber) const {
    // 0 means "no port given" to Connect. After a refusal the number may still hold the rejected
    // value, so look at the return code first.
    portNumber = 0;
    if (arguments.port.startsWith(QLatin1Char('/'))) {
        portNumber = 1;
    } else if (!arguments.port.isEmpty()) {
        QString number = arguments.port;
        // "COM7", "com7" and "7" all give 7; "COM0", "256" and "COMx" are refused.
        if (number.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            number = number.mid(3);
        bool ok = false;
        portNumber = number.toInt(&ok);
        if (!ok || portNumber < 1 || portNumber > 255) {
            PrintError(QStringLiteral("--port needs a COM number 1..255 or a device path"));
            return ExitUsage;
        }
    }
    return ExitDone;
}

QString CliSession::PortName(int portNumber) const {
    const QString device = app->platform.ports->DevicePath(portNumber);
    // The number 1 of a device path is only a placeholder, so "COM1" must not appear in a message
    // about it.
    if (arguments.port.startsWith(QLatin1Char('/')))
        return device;
    return QStringLiteral("COM%1 (%2)")
        .arg(portNumber)
        .arg(device.isEmpty() ? QStringLiteral("no device") : device);
}

// The port the windows last chose. A busy or silent stored port is an error: another port may hold
// another meter, and the technician asked for this one.
int CliSession::StoredPort(int& portNumber) {
    SerialPort probe(*app->platform.ports);
    const QString stored = settings.GetSetting(QStringLiteral("Comm Settings"), QStringLiteral("USBPort"));
    const long long number = RoundHalfEven(ValueOfText(stored));
    // A stored "7" is probed as COM7, while "256" leads to the search. The upper limit is one
    // lower than that of --port, so a stored 255 also starts a search.
    if (number < 1 || number > 254) {
        // Nothing stored, or the windows' own search found nothing ("256").
        QStringList busy;
        portNumber = SearchMeterPort(*app, probe, &busy);
        if (portNumber != 0)
            return ExitDone;
        QString message = QStringLiteral("Norix Meter USB Port was not found");
        for (const QString& port : busy)
            message += QStringLiteral("; ") + port;
        PrintError(message);
        return ExitNoMeter;
    }
    portNumber = static_cast<int>(number);
    const ProbeOutcome outcome = ProbePort(*app, probe, portNumber, nullptr, ProbeWait::UntilAnswer);
    // The probe gives the port up before Connect opens the same one as the main port.
    probe.Close();
    // The outcomes other than Answered differ only in their message; they share the ExitNoMeter
    // below.
    switch (outcome) {
    case ProbeOutcome::Answered:
        return ExitDone;
    case ProbeOutcome::Busy:
        PrintError(PortName(portNumber) + QStringLiteral(" is in use by another program"));
        break;
    case ProbeOutcome::Silent:
        PrintError(QStringLiteral("no meter answers on ") + PortName(portNumber) +
                   QStringLiteral(", the stored port; give the meter's port with --port"));
        break;
    case ProbeOutcome::NotOpened:
        PrintError(PortName(portNumber) + QStringLiteral(" cannot be opened: ") + probe.LastError());
        break;
    }
    return ExitNoMeter;
}

int CliSession::Connect() {
    // Comes first, so a transcript that cannot be written ends the command before any port is
    // touched.
    if (const int opened = OpenTranscript(); opened != ExitDone)
        return opened;

    int portNumber = 0;
    if (const int given = PortOption(portNumber); given != ExitDone)
        return given;
    // Noted before StoredPort fills in the number, since afterwards the two cases look alike.
    const bool byHand = portNumber != 0;
    if (!byHand) {
        if (const int found = StoredPort(portNumber); found != ExitDone)
            return found;
    }

    SerialPort& port = app->MainPort();
    port.SetSettings(MeterLineSettings);
    port.SetPortNumber(portNumber);
    if (!port.Open()) {
        if (port.LastOpenFailure() == PortOpenFailure::Busy)
            PrintError(PortName(portNumber) + QStringLiteral(" is in use by another program"));
        else
            PrintError(PortName(portNumber) + QStringLiteral(" cannot be opened: ") + port.LastError());
        return ExitNoMeter;
    }
    port.SetHandshakingOff();
    port.SetRtsOff();
    RecordDevice(app->link, PortName(portNumber));

    // A stored or searched port has already answered in StoredPort; one given by hand has only
    // been opened so far.
    if (byHand) {
        if (!MeterAnswers(app->Link())) {
            PrintError(QStringLiteral("no meter answers on ") + PortName(portNumber));
            return ExitNoMeter;
        }
    }
    return ExitDone;
}

// Local checks come first: a missing, empty or unacceptable password, or one that differs from the
// installation code, is refused before the meter is sent anything.
int CliSession::EnterPassword(const QString& requiredKey, const QString& opens) {
    std::optional<QString> password;
    if (arguments.passwordStdin) {
        password = ReadPasswordFromStdin();
    } else {
        password = ReadPasswordFromTerminal(QStringLiteral("Enter Password: "));
        // A stop also makes the read return nothing, so it is tested before the missing password;
        // otherwise Ctrl+C would be answered with advice about --password-stdin.
        if (StopSignals::AnyReceived()) {
            PrintError(QStringLiteral("stopped"));
            return ExitRefused;
        }
        if (!password) {
            PrintError(QStringLiteral("a password is needed: type it on a terminal, or give it on standard "
                                      "input with --password-stdin"));
            return ExitUsage;
        }
    }
    // Standard input at its end gives no value and a bare Enter gives an empty one; both end here.
    if (!password || password->isEmpty()) {
        PrintError(QStringLiteral("no password given"));
        return ExitUsage;
    }
    if (!TypedTextAcceptable(*password)) {
        PrintError(QStringLiteral("the password carries a line end or a character outside Latin-1"));
        return ExitUsage;
    }
    if (!requiredKey.isEmpty()) {
        const std::optional<QString> code = installation.Value(requiredKey);
        if (!code) {
            PrintError(installation.MissingMessage(requiredKey));
            return ExitRefused;
        }
        if (*password != *code) {
            PrintError(QStringLiteral("this password does not open ") + opens);
            return ExitRefused;
        }
    }
    // The check below gets the password through the prompts' InputBox, which hands it out once and
    // then forgets it.
    prompts.SetPassword(*password);
    password->fill(QLatin1Char(' '));
    // Set before the check, so LockMeter also locks after a refused password or a stop halfway
    // through.
    passwordSent = true;
    const bool accepted = EnterAndCheckPassword(*app);
    // A stop during the check: the command does not begin.
    if (StopSignals::AnyReceived()) {
        PrintError(QStringLiteral("stopped"));
        return ExitRefused;
    }
    return accepted ? ExitDone : ExitRefused;
}

void CliSession::LockMeter() {
    if (!passwordSent)
        return;
    // Cleared before the request, so a second call sends nothing. The "::" below picks the free
    // function; without it the name would mean this method.
    passwordSent = false;
    ::LockMeter(app->Link());
}
