/*
 * Runs the certificate export for a button: the setup gets the desktop's way of opening a document
 * where it names none, and the button is reached only through a guarded callback.
 */
#include "ui/cal/CertificateButton.h"

#include "core/platform/DesktopApplications.h"

#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>

void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton) {
    MakeCalCertificate(app, calLogFilename, certificateButton, CertificateSetup::Default());
}

void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton,
                        const CertificateSetup& setup) {
    // Turns null when the button is destroyed, so the callback, holding its own copy, then does
    // nothing.
    QPointer<QPushButton> button(certificateButton);
    CertificateSetup withViewer = setup;
    if (!withViewer.openDocument) {
        withViewer.openDocument = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
        // A setup that brings its own opener keeps its check as it is, even an empty one.
        if (!withViewer.hasViewer)
            withViewer.hasViewer = DesktopCanShowFile;
    }
    MakeCertificate(app, calLogFilename, withViewer, [button](bool enabled) {
        if (button)
            button->setEnabled(enabled);
    });
}
