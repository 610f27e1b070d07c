// cal: the CAL check without its window, and the certificate.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/FolderProcedures.h"
#include "core/cal/CalProcedure.h"
#include "core/cal/CalRun.h"
#include "core/cal/Certificate.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"

#include <QFileInfo>
#include <QJsonObject>

namespace {

// The countdown on a terminal; Ctrl+C asks the meter to stop the test, as the window's second click
// does, and the run ends when the meter reports the end.
class TerminalCalView : public CalRunView {
public:
    TerminalCalView(AppState& app, const CliArguments& arguments) : app(app), arguments(arguments) {
        QObject::connect(&stop, &StopSignals::Stop, &stop, [this] { stopAsked = true; });
    }

    void Progress(double deviation, int countdown) override {
        if (stopAsked && !stopSent) {
            stopSent = true;
            RequestCalStop(this->app);
            PrintNote(QStringLiteral("stop requested; waiting for the meter to end the test"));
        }
        ShowProgress(VerifyingCaption(deviation, countdown).simplified());
    }
    void PollingEnded() override { ClearProgress(); }
    bool StopRequested() override { return stopAsked; }
    CalTexts Texts() override {
        // The window's boxes start with one blank; the comment's blank is not part of it.
        CalTexts texts;
        if (!arguments.performedBy.isEmpty())
            texts.performedBy = arguments.performedBy;
        if (!arguments.tag.isEmpty())
            texts.meterTag = arguments.tag;
        texts.comment = QLatin1Char(' ') + arguments.comment;
        return texts;
    }

private:
    AppState& app;
    const CliArguments& arguments;
    StopSignals stop;
    bool stopAsked = false;
    bool stopSent = false;
};

// The words and the exit code of each end of a run; only a judged run has a verdict to print.
struct CalEnding {
    const char* outcome; // for --json
    QString message;     // on standard error; empty for a judged run
    int exitCode;
};

CalEnding EndingOf(CalResult result) {
    switch (result) {
    case CalResult::Passed:
        return {"passed", {}, ExitDone};
    case CalResult::Warned:
        return {"warned", {}, ExitDone};
    case CalResult::Failed:
        return {"failed", {}, ExitRefused};
    case CalResult::Stopped:
        return {"stopped", QStringLiteral("CAL stopped before the meter ended it; nothing was recorded"),
                ExitRefused};
    case CalResult::LinkLost:
    case CalResult::Abandoned:
        break;
    }
    return {"linkLost", QStringLiteral("the meter stopped answering during the CAL; nothing was recorded"),
            ExitNoMeter};
}

int RunCal(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    const QString logFile = StoredCalLogFilename(app.Settings());

    // An earlier certificate of this meter is kept unless --force: known before the test starts.
    if (arguments.certificate && !arguments.force) {
        const std::optional<QString> serialNumber = ReadCalSerialNumber(app.Link());
        if (!serialNumber) {
            PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
            return ExitNoMeter;
        }
        const QString pdf = CertificatePdfPath(logFile, *serialNumber);
        const QFileInfo existing(pdf);
        if (existing.exists() || existing.isSymLink()) {
            PrintError(QStringLiteral("the certificate ") + pdf +
                       QStringLiteral(" already exists; --force replaces it"));
            return ExitRefused;
        }
    }

    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    // Nobody is there to answer the window's question: the log's folder is made when missing.
    const QString folder = FolderOfPath(logFile);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && CreateFolderPath(folder) != FolderReady) {
        PrintError(QStringLiteral("Error in Creating Folder ") + folder);
        return ExitRefused;
    }
    if (!EnsureFolderWritable(app, logFile))
        return ExitRefused;

    TerminalCalView view(app, arguments);
    const CalOutcome outcome = RunCalProcedure(app, logFile, view);
    const bool judged = CalJudged(outcome.result);
    const CalEnding ending = EndingOf(outcome.result);

    // A run that was not judged has no record to certify.
    QString pdf;
    bool certificateMade = true;
    if (arguments.certificate && judged) {
        const CertificateOutcome made = MakeCertificate(app, logFile, CertificateSetup::Default(), {});
        certificateMade = made.made;
        pdf = made.pdfPath;
    }

    if (arguments.json) {
        QJsonObject result{{QStringLiteral("outcome"), QString::fromLatin1(ending.outcome)},
                           {QStringLiteral("log"), logFile},
                           {QStringLiteral("recordWritten"), judged && outcome.recordWritten}};
        if (judged) {
            result.insert(QStringLiteral("verdict"), outcome.verdict.VerdictWord.trimmed());
            result.insert(QStringLiteral("result"), outcome.verdict.ResultText);
            result.insert(QStringLiteral("deviation"), outcome.deviation);
            result.insert(QStringLiteral("limit"), outcome.limit);
            result.insert(QStringLiteral("unit"), QStringLiteral("%"));
            result.insert(QStringLiteral("serialNumber"), outcome.serialNumber);
            result.insert(QStringLiteral("temperature"), outcome.temperature);
        }
        if (arguments.certificate)
            result.insert(QStringLiteral("certificate"),
                          judged && certificateMade ? QJsonValue(pdf) : QJsonValue());
        PrintOut(JsonText(result) + QLatin1Char('\n'));
    } else if (judged) {
        // The verdict, then what a service report needs from it: the meter's deviation against its
        // own limit, both in percent, and where the record went.
        PrintOut(outcome.verdict.ResultText + QLatin1Char('\n') +
                 QStringLiteral("deviation %1 %, limit %2 %\n")
                     .arg(PlainNumberText(outcome.deviation), PlainNumberText(outcome.limit)));
        if (outcome.recordWritten)
            PrintOut(QStringLiteral("record appended to ") + logFile + QLatin1Char('\n'));
        else
            PrintError(QStringLiteral("the record could not be written to ") + logFile);
        if (arguments.certificate && certificateMade)
            PrintOut(pdf + QLatin1Char('\n'));
    }
    if (!judged) {
        PrintError(ending.message);
        return ending.exitCode;
    }
    return ending.exitCode == ExitDone && outcome.recordWritten && certificateMade ? ExitDone : ExitRefused;
}

} // namespace

CliCommand CalCommand() {
    return {
        .name = QStringLiteral("cal"),
        .synopsis = QStringLiteral("cal [--tag T] [--by NAME] [--comment TEXT] [--certificate [--force]]"),
        .about = QStringLiteral("run the CAL check, append its record to the CAL log and print the\n"
                                "verdict with the deviation, the limit and where the record went;\n"
                                "Ctrl+C, SIGTERM or SIGHUP stops the meter's test, and nothing is\n"
                                "recorded"),
        .options = {{QStringLiteral("--tag"), QStringLiteral("the meter's tag in the record")},
                    {QStringLiteral("--by"), QStringLiteral("who performed the check")},
                    {QStringLiteral("--comment"), QStringLiteral("the record's comment")},
                    {QStringLiteral("--certificate"),
                     QStringLiteral("then make the PDF certificate and print its path")},
                    {QStringLiteral("--force"),
                     QStringLiteral("replace an existing certificate of the meter")}},
        .examples =
            QStringLiteral("norix-cli --port 3 cal --tag FT-101 --by \"A. Technician\" --certificate"),
        .check = NoOperands,
        .run = RunCal,
    };
}
