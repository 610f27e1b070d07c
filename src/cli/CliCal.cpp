// cal: the CAL check without its window, and the certificate.
#include "cli/CliCommands.h"

#include "app/AppState.h"
#include "cal/CalProcedure.h"
#include "cal/Certificate.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/StopSignals.h"
#include "configuration/FolderProcedures.h"
#include "tables/NumberText.h"

#include <QFileInfo>
#include <QJsonObject>

namespace {

// The countdown on a terminal; Ctrl+C asks the meter to stop the test, as the window's second click
// does, and the run ends when the meter reports the end.
class TerminalCalView : public CalRunView {
public:
    // The signal slot just sets a flag; the request to the meter is sent from Progress, which the
    // CAL procedure calls. Both references must outlive the view.
    TerminalCalView(AppState& app, const CliArguments& arguments, bool terminal)
        : app(app), arguments(arguments), terminal(terminal) {
        QObject::connect(&stop, &StopSignals::Stop, &stop, [this] { stopAsked = true; });
    }

    void Progress(double deviation, int countdown) override {
        // stopSent lets the request go out once, however many progress calls or further Ctrl+C
        // presses follow. The run is not broken off here: the countdown goes on until the
        // procedure ends.
        if (stopAsked && !stopSent) {
            stopSent = true;
            RequestCalStop(this->app);
            if (terminal)
                PrintOut(QStringLiteral("\r\033[Kstop requested; waiting for the meter to end the test\n"));
        }
        // Carriage return and "erase to end of line" redraw the countdown in place. Off a terminal
        // nothing is printed, so redirected output holds no control codes.
        if (terminal)
            PrintOut(QStringLiteral("\r\033[K") + VerifyingCaption(deviation, countdown).simplified());
    }
    // Clears the countdown, so the result starts on an empty line.
    void PollingEnded() override {
        if (terminal)
            PrintOut(QStringLiteral("\r\033[K"));
    }
    CalTexts Texts() override {
        // The window's boxes start with one blank; the comment's blank is not part of it.
        CalTexts texts;
        // An option left out keeps the default that CalTexts brings.
        if (!arguments.performedBy.isEmpty())
            texts.performedBy = arguments.performedBy;
        if (!arguments.tag.isEmpty())
            texts.meterTag = arguments.tag;
        // Set even when no comment was given: "ok" becomes " ok", and an empty comment becomes a
        // single blank.
        texts.comment = QLatin1Char(' ') + arguments.comment;
        return texts;
    }

private:
    AppState& app;
    const CliArguments& arguments;
    bool terminal;
    StopSignals stop;
    bool stopAsked = false;
    bool stopSent = false;
};

} // namespace

// The log folder is made and tested before the procedure starts, so a folder that cannot take the
// log is refused without running a test.
int RunCal(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    AppState& app = session.App();
    const QString logFile = StoredCalLogFilename(app.Settings());
    // Nobody is there to answer the window's question: the log's folder is made when missing.
    const QString folder = FolderOfPath(logFile);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && CreateFolderPath(folder) != FolderReady) {
        PrintError(QStringLiteral("Error in Creating Folder ") + folder);
        return ExitRefused;
    }
    if (!EnsureFolderWritable(app, logFile))
        return ExitRefused;

    TerminalCalView view(app, arguments, CliSession::OutputIsTerminal());
    const CalOutcome outcome = RunCalProcedure(app, logFile, view);
    // The word is compared with its trailing blank; without it a failure would count as a pass.
    // The JSON output gets the word trimmed.
    const bool pass = outcome.verdict.VerdictWord != QLatin1String("CAL FAIL ");

    QString pdf;
    // Starts true so that a run without --certificate is not counted as failed below.
    bool certificateMade = true;
    if (arguments.certificate) {
        // Made after a failed verdict too; the verdict is not asked here.
        const CertificateOutcome made = MakeCertificate(app, logFile, CertificateSetup::Default(), {});
        certificateMade = made.made;
        pdf = made.pdfPath;
    }

    if (arguments.json) {
        QJsonObject result{{QStringLiteral("verdict"), outcome.verdict.VerdictWord.trimmed()},
                           {QStringLiteral("result"), outcome.verdict.ResultText},
                           {QStringLiteral("deviation"), outcome.deviation},
                           {QStringLiteral("limit"), outcome.limit},
                           {QStringLiteral("serialNumber"), outcome.serialNumber},
                           {QStringLiteral("temperature"), outcome.temperature},
                           {QStringLiteral("log"), logFile},
                           {QStringLiteral("recordWritten"), outcome.recordWritten}};
        // The key is absent when no certificate was asked for, and null when making it failed.
        if (arguments.certificate)
            result.insert(QStringLiteral("certificate"), certificateMade ? QJsonValue(pdf) : QJsonValue());
        PrintOut(JsonText(result) + QLatin1Char('\n'));
    } else {
        PrintOut(outcome.verdict.ResultText + QLatin1Char('\n'));
        // In text mode the failed record is told on standard error; in JSON it shows as
        // recordWritten false.
        if (!outcome.recordWritten)
            PrintError(QStringLiteral("the record could not be written to ") + logFile);
        if (arguments.certificate && certificateMade)
            PrintOut(pdf + QLatin1Char('\n'));
    }
    // Success needs all three: a passing verdict, a written record and, when asked for, the
    // certificate.
    return pass && outcome.recordWritten && certificateMade ? ExitDone : ExitRefused;
}
