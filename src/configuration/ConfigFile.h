// Configuration files: a meter's settings kept as the meter's own reply lines, one per parameter of
// the screen's ParameterList, and their replay into a meter, each line set and read back.
#pragma once

#include "configuration/ConfigFileIo.h"
#include "configuration/ConfigFileLines.h"

#include <QString>

class AppState;

// The path proposed to the chooser: the last saved file, or config.txt in the user's documents
// folder (on Windows c:\users\<logon name>\Documents, elsewhere the home folder's Documents).
QString ProposedConfigPath(const QString& storedFilename, const QString& logonUserName,
                           const QString& homeFolder);

// What the save and the recall need of the screen that runs them.
class ConfigFileScreen {
public:
    virtual ~ConfigFileScreen() = default;
    // The progress label, shown with this text.
    virtual void ShowProgress(const QString& text) = 0;
    virtual void HideProgress() = 0;
    // The flashing wait message on, the page timer stopped: a recall holds the link for long.
    virtual void BeginReplay() = 0;
    virtual void StopWaitMessage() = 0;
    // The wait message off, every setting read again, the page timer running again.
    virtual void EndReplay() = 0;
};

// "Save Config to File": chooser, confirmation, folder, then one read per index into the file.
void SaveConfiguration(AppState& app, const QString& parameterList, ConfigFileScreen& screen);
// "Recall Config from file": chooser, confirmation, then each line set and confirmed by a read-back.
void RecallConfiguration(AppState& app, ConfigFileScreen& screen);
