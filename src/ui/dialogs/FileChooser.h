// The file chooser every feature uses to pick a full file path (configuration files, the
// logger's workbook, the CAL log).
#pragma once

#include <QString>

class AppState;
class FileChooserWindow;

// Shows the chooser with the proposed path and waits, with every other window still working,
// until it is hidden. Returns the confirmed path, or "" on Cancel; when the technician closes the
// chooser with its close box, the default folder text.
QString ChooseFile(AppState& app, const QString& proposedPath);

// The chooser kept for this state between uses, or nullptr before its first use.
FileChooserWindow* CurrentFileChooser(AppState& app);
