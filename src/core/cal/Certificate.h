// The CAL certificate: the connected meter's last CAL run, filled into the certificate template
// and published as a PDF beside the CAL log.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class AppState;

// Where the certificate's outside pieces are found. Tests hand in their own.
struct CertificateSetup {
    // The template: the first one found in templateFolders (empty when none holds one), or a file
    // a test hands in.
    QString templateFile;
    // Where the template was looked for, named when none was found.
    QStringList templateFolders;
    // The office program that turns the filled sheet into a PDF: a path, or a name looked up on
    // the PATH ("soffice").
    QString officeProgram;
    // An export still running after this long counts as failed.
    int exportTimeoutMs = 120000;
    // Shows a published PDF (or, after a failed export, the filled sheet) in the workstation's
    // viewer; false when nothing could be opened. None by default: the windows hand in the desktop's.
    std::function<bool(const QUrl&)> openDocument;
    // Whether the workstation has a program that shows the file. The desktop's opening says yes
    // whenever a launcher exists, so a document is opened only after this says yes. None: any.
    std::function<bool(const QString& file)> hasViewer;

    static CertificateSetup Default();
};

// The folders that may hold the certificate template, in the order they are searched: beside the
// executable (the build tree and the demo keep it there), then the folder of the installation file,
// found as that file is: ../etc/norixview beside the executable, then /etc/norixview.
QStringList CertificateTemplateFolders(const QString& executableFolder);
// The template in the first of the folders that holds one; empty when none does.
QString FindCertificateTemplate(const QStringList& folders);

// The PDF beside the log: the log's folder (empty when its last separator is its first
// character or it has none), a separator, the serial number and "_S_CAL_Cert.pdf".
QString CertificatePdfPath(const QString& calLogFilename, const QString& serialNumber);
// The meter's serial number as the PDF's name carries it: every character a file name cannot hold
// on either system, or that would lead the path elsewhere (a separator, "..", a control
// character), becomes "_", so the certificate is always written beside the log.
QString SerialNumberForFileName(const QString& serialNumber);
// The filled sheet offered after a failed export: beside the PDF, of the same name, ".fods".
QString CertificateSheetPath(const QString& pdfPath);

struct CertificateOutcome {
    bool made = false;
    QString pdfPath; // where the PDF was written
};

// Makes the certificate of the connected meter's last CAL run. The certificate button (any face's
// "busy" marker; may be empty) is switched off while the certificate is made and on again
// afterwards, except when the technician chose to view the filled sheet after a failed export:
// then it stays off until the CAL run enables it again. Shows its own messages through the prompts.
CertificateOutcome MakeCertificate(AppState& app, const QString& calLogFilename,
                                   const CertificateSetup& setup,
                                   const std::function<void(bool enabled)>& buttonEnabled);
