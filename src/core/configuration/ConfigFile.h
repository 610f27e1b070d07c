// Configuration files: a meter's settings kept as the meter's own reply lines, one per parameter of
// the screen's ParameterList, and their replay into a meter, each line set and read back.
#pragma once

#include "core/configuration/ConfigFileIo.h"
#include "core/configuration/ConfigFileLines.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class Prompts;

// The path proposed to the chooser: the last saved file, or config.txt in the user's documents
// folder (on Windows c:\users\<logon name>\Documents, elsewhere the home folder's Documents).
QString ProposedConfigPath(const QString& storedFilename, const QString& logonUserName,
                           const QString& homeFolder);

// What the save and the recall need of the face that runs them: the screen, or the command line.
class ConfigFileScreen {
public:
    virtual ~ConfigFileScreen() = default;
    // The progress label, shown with this text.
    virtual void ShowProgress(const QString& text) = 0;
    virtual void HideProgress() = 0;
    // Line `line` of `lines` is being read or replayed (counted from 1).
    virtual void LineProgress(int line, int lines) {
        Q_UNUSED(line)
        Q_UNUSED(lines)
    }
    // The flashing wait message on, the page timer stopped: a recall holds the link for long.
    virtual void BeginReplay() = 0;
    // The wait message off, every setting read again, the page timer running again.
    virtual void EndReplay() = 0;
    // A line the meter did not confirm after its last attempt, or (notSent) a line too long to be
    // sent that the meter does not already hold; the recall goes on with the next.
    virtual void LineNotConfirmed(Prompts& ask, const QString& line, const QString& lastReply, bool notSent);
    // A file that failed its check: nothing was sent.
    virtual void FileRefused(Prompts& ask, const ConfigFileCheck& check);
    // Asked between two lines of a recall: true ends it after the line just replayed.
    virtual bool StopRequested() { return false; }
};

// The file choice: the proposed path in, the chosen path out ("" when cancelled).
using ConfigFileChoice = std::function<QString(const QString& proposedPath)>;

// "Recall Config from file": chooser, confirmation, then ReplayConfigurationFile.
void RecallConfiguration(AppState& app, const QString& parameterList, ConfigFileScreen& screen,
                         const ConfigFileChoice& choose);

struct ConfigSaveResult {
    bool ok = false;
    QString path;
    QString error;             // what went wrong, for the message
    QString detail;            // the file system's reason, or the parameters without a value
    QStringList unanswered;    // the indices whose read got no reply
    QStringList withoutValue;  // the indices whose reply held no value to keep (NaN, not a number, ...)
    QStringList notRestorable; // saved, but too long for a recall to send back
};
// One read per index of the list into the file, which replaces any file of that name only once
// every line is written. A read without a value (no reply, NaN, not a number) fails the save: the
// file would not bring the meter back. Only a file written is stored as the last saved file.
ConfigSaveResult WriteConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                        ConfigFileScreen& screen);
// "Save Config to File": chooser, confirmation, folder, then WriteConfigurationFile. Nothing when
// the technician cancelled before a read.
std::optional<ConfigSaveResult> SaveConfiguration(AppState& app, const QString& parameterList,
                                                  ConfigFileScreen& screen, const ConfigFileChoice& choose);

// The waits of a replayed line besides its set request's own settle waits: before the read-back,
// and after the line.
inline constexpr int ConfigReadBackDelayMs = 200;
inline constexpr int ConfigLinePauseMs = 1;

struct ConfigRecallResult {
    bool opened = false;     // false: nothing was sent
    ConfigFileCheck check;   // when it did not pass, nothing was sent
    int lines = 0;           // the lines replayed
    int readBackOnly = 0;    // of those, the lines too long to send: only read back
    QStringList unconfirmed; // the lines the meter did not confirm, those not sent included
    QStringList notSent;     // the lines too long to send whose value the meter does not hold
    bool stopped = false;    // a stop ended the recall after `lines` of check.replayed
};
// The check of a file read by ReadConfigFile: a file refused unread fails it.
ConfigFileCheck CheckConfigFile(const ConfigFileText& file, const QString& parameterList);
// The file checked whole, then each non-blank line set and confirmed by a read-back, up to three
// attempts each. A line too long to send is only read back.
ConfigRecallResult ReplayConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                           ConfigFileScreen& screen);
