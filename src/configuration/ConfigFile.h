// Configuration files: a meter's settings kept as the meter's own reply lines, one per parameter of
// the screen's ParameterList, and their replay into a meter, each line set and read back.
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <optional>

class AppState;

// The path proposed to the chooser: the last saved file, or config.txt in the user's documents
// folder (on Windows c:\users\<logon name>\Documents, elsewhere the home folder's Documents).
QString ProposedConfigPath(const QString& storedFilename, const QString& logonUserName,
                           const QString& homeFolder);

// The three-digit indices of a comma-separated ParameterList, in order.
QStringList ConfigParameterIndices(const QString& parameterList);

// The two requests that replay one file line, CR included, and the line's value.
struct ConfigLineRequests {
    QString set;      // the line with "S" for its first letter
    QString readBack; // the line up to its second space
    double fileValue = 0;
};
// Nothing for a line that must not be replayed: not beginning with "R", without a second space,
// carrying a CR or LF (a second request on the wire), or too long for one request.
std::optional<ConfigLineRequests> RequestsForConfigLine(const QString& line);

// Whether the read-back reply confirms the file's value: a reply came, and its value is within 1 %
// of the file's (exactly 0 for a file value of 0). Texts have no number: both sides count as 0.
bool ReadBackConfirms(double fileValue, const QString& readBackReply);

// Writes a configuration file safely: the lines go to a temporary file in the target's folder,
// which replaces the target only once every line is written, so a save that fails or is cut
// short leaves the previous file as it was.
class ConfigFileWriter {
public:
    // False when the file cannot be made there (see ErrorText).
    bool Open(const QString& path);
    // One line as the meter sent it (single-byte text), then CR LF.
    void WriteLine(const QString& line);
    // Puts the new file in place of the old one. False when that failed (see ErrorText).
    bool Commit();
    QString ErrorText() const { return file.errorString(); }

private:
    QSaveFile file;
};

// Reads a configuration file line by line. A line comes without its LF and the CR before it;
// any other CR stays in it, and a line too long for a request comes cut, still too long.
class ConfigFileReader {
public:
    bool Open(const QString& path);
    // False at the end of the file (or when it can no longer be read).
    bool NextLine(QString& line);
    void Close() { file.close(); }
    QString ErrorText() const { return file.errorString(); }

private:
    QFile file;
};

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
