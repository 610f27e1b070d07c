/*
 * Runs the meter's CAL check from a window and shows its result. A click on the verify button
 * enters Zero_Check_Verify, which hands a CalWindowView to RunCalProcedure; the run reports
 * progress and asks for the record's texts and any stop request through that view. Other clicks
 * can arrive while a handler waits, so the running and makingCertificate flags and the buttons'
 * enabled states decide what a click may do. After each wait, the handlers check whether the
 * window still exists before they touch its members.
 */
#include "ui/cal/CalWindow.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/FolderProcedures.h"
#include "core/cal/CalLog.h"
#include "core/cal/CalProcedure.h"
#include "core/cal/CalRun.h"
#include "core/link/MeterLink.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Clock.h"
#include "core/platform/Prompts.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CertificateButton.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString ZroSection = QStringLiteral("ZRO");
const QString FilenameKey = QStringLiteral("Filename");
// The result text is fitted between these two sizes; the larger is also the label's initial font.
constexpr int ResultPointSize = 14;
constexpr int SmallestResultPointSize = 8;

// A text box inside its frame, filling the frame below its caption.
QLineEdit* FramedBox(QGroupBox* frame, int widthTwips, const QString& text) {
    // The frame owns the box. The 240 taken off the width leaves 120 twips on each side: a frame
    // of 3135 gets a box of 2895.
    auto* box = new QLineEdit(text, frame);
    box->setGeometry(TwipsRect(120, 300, widthTwips - 240, 315));
    return box;
}
} // namespace

CalWindow::CalWindow(AppState& app, QWidget* parent) : QWidget(parent, Qt::Window), app(app) {
    // The layout comes first because Form_Load writes into the widgets it creates.
    BuildLayout();
    Form_Load();
}

CalWindow::~CalWindow() = default;

void CalWindow::BuildLayout() {
    setFixedSize(TwipsToPixels(6720), TwipsToPixels(4440));

    Command_verify = new QPushButton(QStringLiteral("Perform CAL"), this);
    Command_verify->setGeometry(TwipsRect(240, 240, 3135, 615));

    Label_result = new QLabel(this);
    Label_result->setGeometry(TwipsRect(3600, 240, 2880, 615));
    Label_result->setAlignment(Qt::AlignCenter);
    QFont large = Label_result->font();
    large.setPointSize(ResultPointSize);
    large.setBold(true);
    Label_result->setFont(large);
    Label_result->hide();

    Frame_performed_by = new QGroupBox(QStringLiteral("Performed By:"), this);
    Frame_performed_by->setGeometry(TwipsRect(240, 1020, 3135, 735));
    // The three entry boxes start with a single space, the same text that Texts() puts into an
    // empty one.
    Text_performed_by = FramedBox(Frame_performed_by, 3135, QStringLiteral(" "));

    Frame_meter_tag = new QGroupBox(QStringLiteral("Meter TAG"), this);
    Frame_meter_tag->setGeometry(TwipsRect(3600, 1020, 2880, 735));
    Text_meter_tag = FramedBox(Frame_meter_tag, 2880, QStringLiteral(" "));

    Frame_comment = new QGroupBox(QStringLiteral("Comments"), this);
    Frame_comment->setGeometry(TwipsRect(240, 1860, 6240, 735));
    Text_comments = FramedBox(Frame_comment, 6240, QStringLiteral(" "));

    Frame_text_log_filename = new QGroupBox(QStringLiteral("Log Filename"), this);
    Frame_text_log_filename->setGeometry(TwipsRect(240, 2700, 4920, 735));
    Text_log_filename = FramedBox(Frame_text_log_filename, 4920, QString());
    Text_log_filename->setReadOnly(true);

    Command_filename = new QPushButton(QStringLiteral("Change"), this);
    Command_filename->setGeometry(TwipsRect(5280, 2940, 1200, 435));

    Command_log = new QPushButton(QStringLiteral("Diagnostic Test Log"), this);
    Command_log->setGeometry(TwipsRect(240, 3660, 2295, 495));
    // The caption comes from the brand profile in Form_Load.
    Command_certificate = new QPushButton(this);
    Command_certificate->setGeometry(TwipsRect(2640, 3660, 1935, 495));
    Command_exit = new QPushButton(QStringLiteral("Close"), this);
    Command_exit->setGeometry(TwipsRect(4680, 3660, 1800, 495));

    connect(Command_verify, &QPushButton::clicked, this, &CalWindow::Zero_Check_Verify);
    connect(Command_filename, &QPushButton::clicked, this, &CalWindow::OnFilename);
    connect(Command_log, &QPushButton::clicked, this, &CalWindow::OnLog);
    connect(Command_certificate, &QPushButton::clicked, this, &CalWindow::OnCertificate);
    connect(Command_exit, &QPushButton::clicked, this, &CalWindow::OnExit);
    ScrollPage(*this, size());
}

void CalWindow::Form_Load() {
    const BrandProfile& profile = CurrentBrandProfile();
    setWindowTitle(VersionCaption(profile.CalWindowCaption));
    Command_verify->setText(profile.CalStartCaption);
    Command_certificate->setText(profile.CalCertificateCaption);
    Label_result->clear();

    CalLogFilename = StoredCalLogFilename(app.Settings());
    Text_log_filename->setText(CalLogFilename);
}

// Closing from the title bar is refused while a run holds the Close button disabled.
void CalWindow::closeEvent(QCloseEvent* event) {
    // The event is refused in both cases, so Qt doesn't close the window itself; Unload hides it
    // and arranges its deletion.
    event->ignore();
    if (Command_exit->isEnabled())
        Unload();
}

// Shown again before a pending unload happened: the window stays.
void CalWindow::showEvent(QShowEvent* event) {
    unloaded = false;
    QWidget::showEvent(event);
}

// Hides the window at once but doesn't delete it under a handler that is still on the stack, since
// that handler would return into a destroyed object. With no handler counted, deleteLater still
// lets the current event finish first.
void CalWindow::Unload() {
    hide();
    if (handlersRunning > 0)
        unloaded = true;
    else
        deleteLater();
}

void CalWindow::OnExit() {
    // The title bar's close goes straight to Unload, so this button is the path that stores the
    // log's filename.
    app.Settings().SaveSetting(ZroSection, FilenameKey, CalLogFilename);
    Unload();
}

// Leaves out the verify button, which must stay clickable during a run to stop it. The Close
// button's state is also read by Zero_Check_Verify and closeEvent, so changing it here changes
// what they do.
void CalWindow::EnableAfterRun(bool on) {
    Command_log->setEnabled(on);
    Command_certificate->setEnabled(on);
    Command_exit->setEnabled(on);
}

namespace {

// The run's progress on the verify button; the boxes give the record's texts.
class CalWindowView : public CalRunView {
public:
    // The reference alone can't tell whether the window still exists. The QPointer turns null when
    // it is destroyed, and Gone() reports that to the run.
    explicit CalWindowView(CalWindow& window) : window(window), alive(&window) {}
    bool Gone() override { return alive.isNull(); }
    void Progress(double deviation, int countdown) override {
        window.Command_verify->setText(VerifyingCaption(deviation, countdown));
    }
    void PollingEnded() override { window.Command_verify->setText(QStringLiteral(" Perform CAL ")); }
    bool StopRequested() override { return window.RunStopped(); }
    CalTexts Texts() override {
        // An empty box is set to one space on screen as well, so none of the three texts returned
        // is empty.
        for (QLineEdit* box : {window.Text_performed_by, window.Text_meter_tag, window.Text_comments})
            if (box->text().isEmpty())
                box->setText(QStringLiteral(" "));
        return {window.Text_performed_by->text(), window.Text_meter_tag->text(),
                window.Text_comments->text()};
    }

private:
    CalWindow& window;
    QPointer<CalWindow> alive;
};

} // namespace

void CalWindow::Zero_Check_Verify() {
    // Opened before anything that can wait, so that closing the window meanwhile postpones its
    // deletion.
    HandlerScope scope(*this);

    // The Close button is disabled only while a run polls: this click asks the meter to stop.
    if (!Command_exit->isEnabled()) {
        // Set before the request goes out, so the waiting run can already see it through
        // StopRequested().
        stopRequested = true;
        RequestCalStop(app);
        if (scope.Destroyed())
            return;
        // With Close enabled again the window can be closed while the stopped run is still
        // polling; Unload then waits for that run's handler.
        Command_log->setEnabled(true);
        Command_exit->setEnabled(true);
        // The stopped run still polls until the meter reports the end; no second run and no
        // certificate meanwhile.
        Command_verify->setEnabled(false);
        return;
    }
    // After a stop request Close is enabled while the run is still going, so the test above no
    // longer catches a second start; this flag does.
    if (running || makingCertificate)
        return;

    // Checked before any state changes, so a refused folder leaves the buttons and flags as they
    // were.
    if (!EnsureFolderWritable(app, CalLogFilename) || scope.Destroyed())
        return;

    running = true;
    stopRequested = false;
    Label_result->clear();
    // Disabling Close is what makes the next click on the verify button a stop request.
    EnableAfterRun(false);

    CalWindowView view(*this);
    // Returns when the run is over; a stop click is handled by a nested call of this method in the
    // meantime.
    const CalOutcome outcome = RunCalProcedure(app, CalLogFilename, view, pollingBounds);
    switch (outcome.result) {
    // Returns without touching a member, so this path holds even if the window is gone.
    case CalResult::Abandoned:
        return;
    // No verdict: the run says nothing about the meter, and left no record.
    case CalResult::Stopped:
        ShowResult(QStringLiteral("CAL Stopped"));
        break;
    case CalResult::LinkLost:
        ShowResult(QStringLiteral("No Answer Detected"));
        break;
    // The three verdicts are handled alike; they differ in the text that the outcome brings along.
    case CalResult::Passed:
    case CalResult::Warned:
    case CalResult::Failed:
        Deviation = outcome.deviation;
        Limit = outcome.limit;
        ShowResult(outcome.verdict.ResultText);
        break;
    }
    // The label is hidden from BuildLayout until the first run has a result.
    Label_result->show();
    // Undoes the start of the run and also a stop request, which had disabled the verify button.
    // The running flag is cleared last.
    EnableAfterRun(true);
    Command_verify->setEnabled(true);
    running = false;
}

void CalWindow::ShowResult(const QString& text) {
    SetFittedText(*Label_result, text, ResultPointSize, SmallestResultPointSize);
}

void CalWindow::OnFilename() {
    HandlerScope scope(*this);
    const QString chosen = ChooseFile(app, CalLogFilename);
    if (scope.Destroyed())
        return;
    // An empty choice leaves the current log file in place.
    if (chosen.isEmpty()) {
        app.Ask().MsgBox(QStringLiteral("Invalid or Write Protected Path Selected, Try Again"));
        return;
    }
    // The new name is taken over before the folder question, so answering No there keeps it.
    CalLogFilename = chosen;
    Text_log_filename->setText(CalLogFilename);

    const QString folder = FolderOfPath(chosen);
    if (!folder.isEmpty() && !QDir(folder).entryList(QDir::Files).isEmpty())
        return;
    if (app.Ask().MsgBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"), MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return;
    const int code = CreateFolderPath(folder);
    if (code != 0 || chosen.size() < 3)
        app.Ask().MsgBox(QStringLiteral("Error in Creating Folder, Err =") + FolderCodeText(code));
}

void CalWindow::OnCertificate() {
    if (running || makingCertificate)
        return;
    HandlerScope scope(*this);
    // No run starts underneath the certificate: its end would give the certificate button back
    // in the middle of the export.
    makingCertificate = true;
    Command_verify->setEnabled(false);
    // The export waits for the office program; the window may be closed meanwhile.
    const QString logPath = CalLogFilename;
    // The path is a local copy because CalLogFilename would be destroyed along with the window
    // during the export.
    MakeCalCertificate(app, logPath, Command_certificate);
    // Once the window is gone, neither the flag nor the button may be touched.
    if (scope.Destroyed())
        return;
    makingCertificate = false;
    Command_verify->setEnabled(true);
}

void CalWindow::OnLog() {
    // The viewer deletes itself on close, which empties the QPointer, so the next click builds a
    // new one that reads the log afresh. A viewer still open is just brought to the front and
    // keeps the file it was opened with, even after the filename has changed.
    if (logViewer.isNull()) {
        logViewer = new CalLogViewer(CalLogFilename, this);
        logViewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    logViewer->show();
    logViewer->raise();
    logViewer->activateWindow();
}
