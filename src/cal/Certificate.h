// The CAL certificate: the connected meter's last CAL run, filled into the certificate template
// and published as a PDF beside the CAL log.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class AppState;
class QPushButton;

// Where the certificate's outside pieces are found. Tests hand in their own.
struct CertificateSetup {
    // The template beside the program's executable.
    QString templateFile;
    // The office program that turns the filled sheet into a PDF: a path, or a name looked up on
    // the PATH ("soffice").
    QString officeProgram;
    // An export still running after this long counts as failed.
    int exportTimeoutMs = 120000;
    // Shows a published PDF (or, after a failed export, the filled sheet) in the workstation's
    // viewer; false when nothing could be opened.
    std::function<bool(const QUrl&)> openDocument;

    static CertificateSetup Default();
};

// The PDF beside the log: the log's folder (empty when its last separator is its first
// character or it has none), a separator, the serial number and "_S_CAL_Cert.pdf".
QString CertificatePdfPath(const QString& calLogFilename, const QString& serialNumber);

// The certificate button's work. The button is disabled while the certificate is made and
// enabled again afterwards, except when the technician chose to view the filled sheet after a
// failed export: then it stays disabled until the CAL window enables it again. The button may be
// null, and may go away while the export runs.
void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton);
void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton,
                        const CertificateSetup& setup);
