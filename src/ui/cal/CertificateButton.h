// The CAL window's certificate button over the window-free certificate procedure.
#pragma once

#include "core/cal/Certificate.h"

class QPushButton;

// The CAL window's certificate button: MakeCertificate with the button, and with the workstation's
// viewer for the PDF, and the desktop's check for one, unless the setup names its own viewer. The
// button may be null, and may go away while the export runs.
void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton);
void MakeCalCertificate(AppState& app, const QString& calLogFilename, QPushButton* certificateButton,
                        const CertificateSetup& setup);
