/*
 * Makes a PDF certificate from the meter's last record in the CAL log. The template is checked and
 * filled in memory, written to a temporary work folder, converted there by a headless office
 * program, and the PDF is then moved beside the log. If that fails, the technician can have the
 * filled sheet saved and opened instead. The button callback brackets the run, because the windows
 * keep working while the export is waited for. The checks that can refuse the job come before an
 * earlier certificate is removed, so a missing program, password or template leaves that one in
 * place.
 */
#include "core/cal/Certificate.h"

#include "core/app/AppState.h"
#include "core/app/FolderProcedures.h"
#include "core/cal/CalLog.h"
#include "core/cal/CertificateTemplate.h"
#include "core/link/MeterLink.h"
#include "core/platform/EventWait.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Lies inside the work folder: ExportPdf has the office program create it, and MakeCertificate
// removes it after the export.
const QString ProfileFolderName = QStringLiteral("office-profile");
const QString TemplateToolName = QStringLiteral("norix-cal-template");

QString FindOfficeProgram(const QString& program) {
    if (program.isEmpty())
        return {};
    // An absolute path has to name an executable file and is not searched for elsewhere; other
    // names are looked up in the PATH. An empty result means not found.
    const QFileInfo given(program);
    if (given.isAbsolute())
        return given.isFile() && given.isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

QString TemplateProblemText(TemplateProblem problem, const QString& templateFile) {
    switch (problem) {
    // No problem gives the empty text at the end of the function.
    case TemplateProblem::None:
        break;
    case TemplateProblem::Unreadable:
        return QStringLiteral("The certificate template %1 cannot be read.").arg(templateFile);
    case TemplateProblem::NoSheet:
        return QStringLiteral("The certificate template %1 has no sheet \"%2\".")
            .arg(templateFile, CertificateSheetName);
    case TemplateProblem::WrongPassword:
        return QStringLiteral("The sheet \"%1\" of the certificate template %2 does not open with this "
                              "installation's template password. Make the template again for this "
                              "installation with %3.")
            .arg(CertificateSheetName, templateFile, TemplateToolName);
    case TemplateProblem::UnknownProtection:
        return QStringLiteral("The sheet \"%1\" of the certificate template %2 is protected with a key this "
                              "program cannot check. Make the template again for this installation with %3.")
            .arg(CertificateSheetName, templateFile, TemplateToolName);
    }
    return {};
}

// The last lines the office program wrote, for the detail of a failed export.
QString Tail(const QByteArray& output) {
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.size() > 600 ? text.right(600) : text;
}

struct ExportResult {
    bool ok = false;
    QString pdf;    // in the work folder
    QString reason; // for the detail of the failed-export question
};

// Runs the office program headless on the filled sheet, with a profile of its own so that an
// office window the technician has open is not disturbed, and waits for it with the windows
// working meanwhile.
ExportResult ExportPdf(const QString& office, const QTemporaryDir& work, const QString& filledPath,
                       int timeoutMs) {
    ExportResult result;
    // The converter names its output after the input file, changing only the last suffix:
    // "A.1_S_CAL_Cert.fods" becomes "A.1_S_CAL_Cert.pdf". completeBaseName keeps the inner dot, so
    // the names agree.
    result.pdf = work.filePath(QFileInfo(filledPath).completeBaseName() + QStringLiteral(".pdf"));
    QProcess process;
    process.setProgram(office);
    // The profile location has to be given as a file URL, not as a plain path.
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(work.filePath(ProfileFolderName)).toString(),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                          work.path(), filledPath});
    // Error output joins the normal output, so the one readAll below gets both for the failure
    // detail.
    process.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // Its own process group, so that a hung export can be ended with every process it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start();
    // A program that fails to start is also NotRunning, so the wait ends at once in that case
    // instead of using up the timeout.
    const auto ended = [&process] { return process.state() == QProcess::NotRunning; };
    if (!WaitUntil(ended, timeoutMs)) {
#ifdef Q_OS_UNIX
        // A negative id addresses the whole process group, whose id equals the process id because
        // of setpgid(0, 0) in the child. The test keeps out 0, with which kill would hit this
        // program's own group.
        if (process.processId() > 0)
            ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        // Ends the process itself on every platform; the short wait after it lets QProcess notice
        // the end before it is destroyed.
        process.kill();
        WaitUntil(ended, 5000);
        result.reason = QStringLiteral("%1 did not finish within %2 s.").arg(office).arg(timeoutMs / 1000.0);
        return result;
    }
    const QString output = Tail(process.readAll());
    // Tested before the exit status and code, which say nothing about a process that did not run.
    if (process.error() == QProcess::FailedToStart) {
        result.reason = QStringLiteral("%1 could not be started: %2").arg(office, process.errorString());
        return result;
    }
    // A crash and a non-zero code end up here alike.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.reason = QStringLiteral("%1 ended with code %2.").arg(office).arg(process.exitCode());
    } else {
        QFile pdf(result.pdf);
        // An exit code of 0 does not prove that a document was written, so the file has to exist
        // and begin with the PDF signature.
        if (pdf.open(QIODevice::ReadOnly) && pdf.read(4) == "%PDF") {
            result.ok = true;
            return result;
        }
        result.reason = QStringLiteral("%1 wrote no PDF.").arg(office);
    }
    // What the program printed often names the cause, so it follows the reason on a new line.
    if (!output.isEmpty())
        result.reason += QLatin1Char('\n') + output;
    return result;
}

} // namespace

CertificateSetup CertificateSetup::Default() {
    CertificateSetup setup;
    setup.templateFolders = CertificateTemplateFolders(QCoreApplication::applicationDirPath());
    // Empty when no folder holds the template; MakeCertificate then names the searched folders in
    // its message, which is why they are kept in the setup.
    setup.templateFile = FindCertificateTemplate(setup.templateFolders);
    setup.officeProgram = QStringLiteral("soffice");
    return setup;
}

QStringList CertificateTemplateFolders(const QString& executableFolder) {
    // The order is the search order. An executable in /usr/bin gives /usr/bin, /usr/etc/norixview
    // and /etc/norixview; cleanPath resolves the "..", without which removeDuplicates would miss
    // equal folders.
    QStringList folders{QDir::cleanPath(executableFolder),
                        QDir::cleanPath(executableFolder + QStringLiteral("/../etc/norixview")),
                        QStringLiteral("/etc/norixview")};
    // An executable in /bin has /etc/norixview for both installation folders.
    folders.removeDuplicates();
    return folders;
}

QString FindCertificateTemplate(const QStringList& folders) {
    // The first hit wins, so a template beside the executable hides one in the configuration
    // folders.
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(CertificateTemplateFileName);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString CertificateSheetPath(const QString& pdfPath) {
    const QFileInfo pdf(pdfPath);
    return QDir(pdf.path()).filePath(pdf.completeBaseName() + QStringLiteral(".fods"));
}

QString CertificatePdfPath(const QString& calLogFilename, const QString& serialNumber) {
#ifdef Q_OS_WIN
    // Windows accepts both separators, so the later of the two ends the folder.
    const qsizetype cut =
        std::max(calLogFilename.lastIndexOf(QLatin1Char('\\')), calLogFilename.lastIndexOf(QLatin1Char('/')));
    const QChar separator = QLatin1Char('\\');
#else
    const qsizetype cut = calLogFilename.lastIndexOf(QLatin1Char('/'));
    const QChar separator = QLatin1Char('/');
#endif
    // With a log directly under the root, as "/cal.log", the cut is 0 and the folder stays empty;
    // the separator added below then gives the root again.
    const QString folder = cut > 0 ? calLogFilename.left(cut) : QString();
    return folder + separator + SerialNumberForFileName(serialNumber) + QStringLiteral("_S_CAL_Cert.pdf");
}

// Characters that are not allowed in Windows file names, and control characters, become "_" on
// every platform: "A/B:1" gives "A_B_1". The slashes matter most, since the serial number comes
// from the meter and must not add folders to the path. Double dots are replaced until none is
// left: "..." becomes "_..", then "__.".
QString SerialNumberForFileName(const QString& serialNumber) {
    QString name = serialNumber;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    // Dots are fine in a name, but ".." leads up a folder.
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("_."));
    return name;
}

// The outcome carries a path only when the PDF is in its place beside the log. Saving or opening
// the filled sheet instead still returns an empty outcome.
CertificateOutcome MakeCertificate(AppState& app, const QString& calLogFilename,
                                   const CertificateSetup& setup,
                                   const std::function<void(bool)>& buttonEnabled) {
    const auto enableButton = [&buttonEnabled] {
        if (buttonEnabled)
            buttonEnabled(true);
    };
    // The button is enabled after the box is closed, so no second run can start while the message
    // is open.
    const auto fail = [&](const QString& text, const QString& detail = {}) {
        app.Ask().MsgBox(text, MsgButtons::Ok, MsgIcon::Warning, {}, detail);
        enableButton();
        return CertificateOutcome{};
    };
    // The desktop's opening says yes whenever a launcher exists, even with nothing that can show
    // the file: the document is opened only where a program for its kind is installed.
    const auto show = [&setup](const QString& path) {
        if (!setup.openDocument || (setup.hasViewer && !setup.hasViewer(path)))
            return false;
        return setup.openDocument(QUrl::fromLocalFile(path));
    };
    // Disabled before the first exchange with the meter, because waits further down let the
    // windows handle clicks. Each return from here on has to enable it again, except the last one.
    if (buttonEnabled)
        buttonEnabled(false);

    QString reply;
    app.Link().Transact(QStringLiteral("R 034\r"), reply);
    // Cut in the same way as CalReplyValue does for the log; the two must agree or LastCalRecord
    // will not find the run.
    const QString serialNumber = reply.mid(5);

    // The office program, the two passwords, the template and its sheet.
    const QString office = FindOfficeProgram(setup.officeProgram);
    if (office.isEmpty())
        return fail(QStringLiteral("The certificate cannot be exported as PDF: the office program \"%1\" was "
                                   "not found. Install LibreOffice Calc to make CAL certificates.")
                        .arg(setup.officeProgram));
    const InstallationSettings& installation = *app.platform.installation;
    const std::optional<QString> templatePassword = installation.Value(InstallationKey::TemplatePassword);
    if (!templatePassword)
        return fail(installation.MissingMessage(InstallationKey::TemplatePassword));
    const std::optional<QString> certificatePassword =
        installation.Value(InstallationKey::CertificatePassword);
    if (!certificatePassword)
        return fail(installation.MissingMessage(InstallationKey::CertificatePassword));
    if (setup.templateFile.isEmpty())
        return fail(QStringLiteral("The certificate template %1 was not found in %2.")
                        .arg(CertificateTemplateFileName, setup.templateFolders.join(QStringLiteral(", "))));
    QFile templateFile(setup.templateFile);
    if (!templateFile.exists())
        return fail(QStringLiteral("The certificate template %1 was not found.").arg(setup.templateFile));
    if (!templateFile.open(QIODevice::ReadOnly))
        return fail(TemplateProblemText(TemplateProblem::Unreadable, setup.templateFile),
                    templateFile.errorString());
    // Read once and kept: the check and both fills work on the same bytes, even if the file is
    // replaced meanwhile.
    const QByteArray templateDocument = templateFile.readAll();
    templateFile.close();
    QString detail;
    const TemplateProblem problem = CheckCertificateTemplate(templateDocument, *templatePassword, &detail);
    if (problem != TemplateProblem::None)
        return fail(TemplateProblemText(problem, setup.templateFile), detail);

    // The meter's last run in the log; the later of two runs wins.
    const QString record = LastCalRecord(calLogFilename, serialNumber);
    const bool hasRecord = !record.isEmpty();
    // Without a record these fields are empty, while the date and time cells below show "----".
    const auto field = [&](int n) { return hasRecord ? GetTabField(record, n) : QString(); };
    // The numbers are the positions in CalRecordLine, and the cells do not follow that order: C29
    // takes field 7, the performer, and C27 takes field 8, the tag.
    QList<CertificateCell> cells;
    cells << CertificateCell{QStringLiteral("C9"), hasRecord ? field(2) : QStringLiteral("----")}
          << CertificateCell{QStringLiteral("E9"), hasRecord ? field(3) : QStringLiteral("----")};
    app.Link().Transact(QStringLiteral("R 23\r"), reply);
    // Firmware text and serial number come from the meter's replies just read, not from the log
    // record.
    cells << CertificateCell{QStringLiteral("C11"), reply.mid(5)}
          << CertificateCell{QStringLiteral("C13"), serialNumber}
          << CertificateCell{QStringLiteral("C23"), field(4)}
          << CertificateCell{QStringLiteral("C17"), field(5)}
          << CertificateCell{QStringLiteral("C25"), field(6)}
          << CertificateCell{QStringLiteral("C29"), field(7)}
          << CertificateCell{QStringLiteral("C27"), field(8)}
          << CertificateCell{QStringLiteral("C31"), field(9)};
    const FilledCertificate filled =
        FillCertificate(templateDocument, *templatePassword, cells, *certificatePassword);
    if (filled.problem != TemplateProblem::None)
        return fail(TemplateProblemText(filled.problem, setup.templateFile), filled.detail);

    const QString pdfPath = CertificatePdfPath(calLogFilename, serialNumber);
    const QFileInfo existing(pdfPath);
    // A dangling link does not count as existing but would still be in the way, hence the second
    // test. The old file has to go first because QFile::rename does not overwrite.
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(pdfPath)) {
        app.Ask().MsgBox(QStringLiteral("Certificate file is currently open, please close to overwrite it."));
        enableButton();
        return {};
    }

    // Qt fills in the X places with a unique name. The folder and all it holds are deleted when
    // this pointer goes out of scope, so whatever should last has to be moved out before the
    // return.
    auto work = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("norixview-certificate-XXXXXX")));
    // Named after the final PDF, so the export produces a file with that base name.
    const QString filledPath =
        work->isValid() ? work->filePath(QFileInfo(pdfPath).completeBaseName() + QStringLiteral(".fods"))
                        : QString();
    QFile filledFile(filledPath);
    // The folder is tested first, so an empty path is not opened. The flush brings out a full disk
    // here, before the office program would read a cut-off sheet.
    if (!work->isValid() || !filledFile.open(QIODevice::WriteOnly) ||
        filledFile.write(filled.document) != filled.document.size() || !filledFile.flush()) {
        return fail(QStringLiteral("The certificate cannot be prepared: no temporary file could be written."),
                    work->isValid() ? filledFile.errorString() : work->errorString());
    }
    // Closed before the export, since the office program opens the same file.
    filledFile.close();

    ExportResult exported = ExportPdf(office, *work, filledPath, setup.exportTimeoutMs);
    bool folderRefuses = false;
    // The temporary folder may be on another file system; QFile::rename then copies the file and
    // removes the source.
    if (exported.ok && !QFile::rename(exported.pdf, pdfPath)) {
        exported.ok = false;
        exported.reason = QStringLiteral("The PDF could not be written to %1.").arg(pdfPath);
        // Tells a folder that takes no files at all from a failure of this one file. The sheet
        // offered below would go to the same folder.
        folderRefuses = !FolderTakesTestFile(QFileInfo(pdfPath).path());
    }
    QDir(work->filePath(ProfileFolderName)).removeRecursively();

    // Without an openDocument function nothing is shown and no message appears; the returned path
    // is then the only sign of the new file.
    if (exported.ok) {
        // Without a PDF viewer the certificate is still made; the technician must know where it is.
        if (setup.openDocument && !show(pdfPath))
            app.Ask().MsgBox(
                QStringLiteral("The certificate was saved as %1, but no program was found to open it.")
                    .arg(QDir::toNativeSeparators(pdfPath)),
                MsgButtons::Ok, MsgIcon::Information);
        enableButton();
        return {true, pdfPath};
    }

    // The technical reason goes into the detail of the box, and the question itself stays the same
    // for every cause.
    const MsgAnswer answer = app.Ask().MsgBox(
        QStringLiteral("Error Detected in trying to created PDF, Do you want to view as Excel?"),
        MsgButtons::YesNo, MsgIcon::Question, {}, exported.reason);
    if (answer != MsgAnswer::Yes) {
        enableButton();
        return {};
    }

    // The technician corrects and prints the filled sheet by hand, so it opens unprotected, from
    // beside the log where it outlives the program.
    const QString sheetPath = CertificateSheetPath(pdfPath);
    // Comes before the replace question, which would be pointless in a folder that refuses the
    // file.
    if (folderRefuses)
        return fail(QStringLiteral("The PDF could not be written to %1, and the filled certificate sheet "
                                   "cannot be kept there either: the folder refuses new files.")
                        .arg(QDir::toNativeSeparators(QFileInfo(pdfPath).path())));
    // An earlier sheet may hold corrections made by hand, so unlike the PDF it is replaced only
    // after a Yes.
    const QFileInfo existingSheet(sheetPath);
    if ((existingSheet.exists() || existingSheet.isSymLink()) &&
        app.Ask().MsgBox(QStringLiteral("The filled certificate sheet %1 already exists. Do you want to "
                                        "replace it?")
                             .arg(QDir::toNativeSeparators(sheetPath)),
                         MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes) {
        enableButton();
        return {};
    }
    // Filled anew from the same template and cells, this time without a password to protect the
    // sheet with.
    const FilledCertificate editable =
        FillCertificate(templateDocument, *templatePassword, cells, std::nullopt);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier sheet as it was.
    QSaveFile sheet(sheetPath);
    // The chain stops at the first failure: a sheet that could not be filled is not written, and a
    // short write is not committed.
    if (editable.problem != TemplateProblem::None || !sheet.open(QIODevice::WriteOnly) ||
        sheet.write(editable.document) != editable.document.size() || !sheet.commit()) {
        return fail(QStringLiteral("The filled certificate sheet could not be saved as %1.")
                        .arg(QDir::toNativeSeparators(sheetPath)),
                    editable.problem != TemplateProblem::None ? editable.detail : sheet.errorString());
    }
    // The saved sheet stays where it is even if nothing can open it. No document is open in that
    // case, so the button is enabled here.
    if (!show(sheetPath)) {
        app.Ask().MsgBox(
            QStringLiteral("The filled certificate sheet was saved as %1, but no program was found "
                           "to open it.")
                .arg(QDir::toNativeSeparators(sheetPath)),
            MsgButtons::Ok, MsgIcon::Information);
        enableButton();
        return {};
    }
    // The sheet is open in the office program; the button stays disabled until the CAL window
    // enables it again.
    return {};
}
