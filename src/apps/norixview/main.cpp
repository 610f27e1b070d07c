// NorixView: builds the shared state with the real seams and runs the main window.
#include "core/app/AppState.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Clock.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/SettingsStore.h"
#include "core/platform/UserName.h"
#include "ui/main_window/MainWindow.h"
#include "ui/widgets/ListWheel.h"
#include "ui/widgets/QtPrompts.h"

#include "core/link/Transcript.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Printed as it stands by AnswerInformationOption, not built from the parser's options: an option
// added to the parser in main must be added here too.
constexpr const char* HelpText = R"(Usage: NorixView [options]

Service program for one Norix thermal mass flow meter on its USB virtual serial port: live
readings and charts, the data logger, the configuration screen, simulation, K-factor and the CAL
procedure with its certificate. The port and everything else are chosen in the program.

Options:
  -h, --help         show this help and exit
  -v, --version      show the version and exit
  --transcript FILE  append every frame sent and received, with a timestamp, to FILE

Qt's own options (for example -platform, -style) are accepted too.

Files:
  ~/.config/NorixView/NorixView.ini  the choices made in the program
  /etc/norixview/installation.conf   the installation's settings, readable by its users only
  /etc/norixview/cal_certificate_template.fods  the CAL certificate template (norix-cal-template)
)";

// --help and --version answer before the application object exists, so they need no display.
bool AnswerInformationOption(int argc, char* argv[]) {
    // Compares whole arguments and stops at the first match, so "--version --help" prints the
    // version alone.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(HelpText, stdout);
            return true;
        }
        if (option == "--version" || option == "-v") {
            std::printf("%s %s\n", qPrintable(ApplicationTitle()), qPrintable(VersionText()));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must stay ahead of the QApplication constructor, which ends the program when it finds no
    // display to connect to.
    if (AnswerInformationOption(argc, argv))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationTitle());
    QApplication::setOrganizationName(ApplicationTitle());
    QApplication::setApplicationVersion(VersionText());
    // The program ends only by Exit or the main window's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    KeepWheelOffUnfocusedLists(application);

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Works on one Norix thermal mass flow meter over its serial port."));
    // The plain forms of help and version were answered above. They are registered so that the
    // parser knows them as well.
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption transcriptOption(
        QStringLiteral("transcript"),
        QStringLiteral("Append every frame sent and received, with a timestamp, to <file>."),
        QStringLiteral("file"));
    options.addOption(transcriptOption);
    // Ends the program itself with an error message when it meets an option it does not know.
    options.process(application);

    // Platform takes plain pointers to these locals. They are declared before the state and the
    // main window, so they are destroyed after both; keep that order when adding another.
    SettingsStore settings(SettingsStore::DefaultFileName());
    InstallationSettings installation = InstallationSettings::Load(InstallationSettings::DefaultCandidates());
    QtPrompts prompts;
    SystemClock clock;
    PortDirectory ports(&settings);

    Platform platform;
    platform.settings = &settings;
    platform.installation = &installation;
    platform.prompts = &prompts;
    platform.clock = &clock;
    platform.ports = &ports;
    platform.userName = SystemLogonUserName;
    // "At once": no window runs its closing work; the system releases the port.
    platform.endProgram = [] {
        // _Exit flushes no stdio buffers and runs no destructors, so the open streams are flushed
        // by hand first.
        std::fflush(nullptr);
        std::_Exit(0);
    };

    AppState state(platform);
    // For a support engineer: the exact traffic of a misbehaving link.
    LinkTranscript transcript;
    // Opened before the main window is built, so a file that cannot be written ends the program
    // with code 2 and no window appears. Without the option the link's transcript pointer is left
    // as AppState set it.
    if (options.isSet(transcriptOption)) {
        if (!transcript.Open(options.value(transcriptOption))) {
            std::fprintf(stderr, "NorixView: the transcript %s cannot be written: %s\n",
                         qPrintable(options.value(transcriptOption)), qPrintable(transcript.ErrorText()));
            return 2;
        }
        state.link.transcript = &transcript;
    }
    MainWindow mainWindow(state);
    // A Load() that returns false ends the program with code 0, before the window has been shown.
    if (!mainWindow.Load())
        return 0;
    mainWindow.show();
    // With quitting on the last closed window switched off, closing windows does not by itself end
    // this loop.
    return QApplication::exec();
}
