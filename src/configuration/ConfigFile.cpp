/*
 * Saves a meter's settings to a text file and plays such a file back into a meter. Saving asks for
 * a path and a confirmation, makes sure the folder exists, then reads each parameter over the link
 * and writes the reply as one line. Recalling turns each line into a set request and a read-back
 * request, and repeats the pair until the value read back agrees or the attempts run out. Both
 * directions share the remembered path in the settings store, and report progress and trouble
 * through the ConfigFileScreen they are given.
 */
#include "configuration/ConfigFile.h"

#include "app/AppState.h"
#include "app/BrandProfile.h"
#include "configuration/ConfigRequests.h"
#include "configuration/FolderProcedures.h"
#include "link/MeterLink.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString SettingsSection = QStringLiteral("Configuration");
const QString FilenameKey = QStringLiteral("Filename");
const QString ReadErrorText = QStringLiteral("Error detected while reading the file");

// Counts the first try too, so a line is sent at most three times.
constexpr int Attempts = 3;

QString ProposedPath(AppState& app) {
    return ProposedConfigPath(app.Settings().GetSetting(SettingsSection, FilenameKey), app.run.LogonUserName,
                              QDir::homePath());
}

// The folder of the chosen file, created after asking when it is missing. False when the save
// cannot go on.
bool FolderReadyFor(AppState& app, const QString& path) {
    const QString folder = FolderOfPath(path);
    if (QFileInfo(folder).isDir())
        return true;
    if (app.Ask().MsgBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"), MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return false;
    const int code = CreateFolderPath(folder);
    // A folder text under three characters, such as "c:", is refused even when the creation
    // reports success.
    if (code != FolderReady || folder.size() < 3) {
        app.Ask().MsgBox(QStringLiteral("Error in Creating Folder, Err =") + FolderCodeText(code));
        return false;
    }
    return true;
}

// Sets one line, up to three times, until the meter's read-back confirms it. The last read-back
// reply, empty when the meter did not answer.
bool ReplayLine(AppState& app, const ConfigLineRequests& requests, QString& lastReply) {
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // The set is sent again on each attempt, not only the read-back; its own reply is ignored,
        // as the value read back decides.
        SetSetting(app, requests.set);
        app.Link().TimedWait(ConfigReadBackDelayMs);
        lastReply = Exchange(app, requests.readBack);
        // With 250 in the file, 252.5 still passes (2.5 * 100 <= 250) and 252.6 does not.
        if (ReadBackConfirms(requests.fileValue, lastReply))
            return true;
    }
    return false;
}

} // namespace

QString ProposedConfigPath(const QString& storedFilename, const QString& logonUserName,
                           const QString& homeFolder) {
    if (!storedFilename.isEmpty())
        return storedFilename;
#ifdef Q_OS_WIN
    Q_UNUSED(homeFolder)
    return QStringLiteral("c:\\users\\") + logonUserName + QStringLiteral("\\Documents\\config.txt");
#else
    // The home folder is this host's c:\users\<logon name>.
    Q_UNUSED(logonUserName)
    return homeFolder + QStringLiteral("/Documents/config.txt");
#endif
}

void ConfigFileScreen::LineNotConfirmed(Prompts& ask, const QString& line, const QString& lastReply) {
    ask.MsgBox(QStringLiteral("Error in setting data into Norix Meter.") + QStringLiteral("\r\n") +
                   QStringLiteral("File=") + line + QStringLiteral("     NorixMeter=") + lastReply,
               MsgButtons::OkCancel);
}

void ConfigFileScreen::LineMalformed(Prompts& ask, const QString& line) {
    Q_UNUSED(line)
    ask.MsgBox(ReadErrorText);
}

void SaveConfiguration(AppState& app, const QString& parameterList, ConfigFileScreen& screen,
                       const ConfigFileChoice& choose) {
    const QString path = choose(ProposedPath(app));
    if (path.isEmpty())
        return;
    if (app.Ask().MsgBox(QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?"),
                         MsgButtons::OkCancel, MsgIcon::None, ValuePromptTitle) != MsgAnswer::Ok)
        return;
    // Must come before the write, because the writer puts its temporary file in this folder.
    if (!FolderReadyFor(app, path))
        return;
    const ConfigSaveResult result = WriteConfigurationFile(app, path, parameterList, screen);
    if (!result.ok)
        app.Ask().MsgBox(result.error + path, MsgButtons::Ok, MsgIcon::Error, {}, result.detail);
}

ConfigSaveResult WriteConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                        ConfigFileScreen& screen) {
    ConfigFileWriter file;
    // Opened before the meter is asked anything, so a path that cannot be written costs no link
    // traffic.
    if (!file.Open(path))
        return {false, QStringLiteral("The configuration file could not be created: "), file.ErrorText()};
    // Stored before the lines are written, so the path is proposed next time even when the commit
    // fails.
    app.Settings().SaveSetting(SettingsSection, FilenameKey, path);

    const QStringList indices = ConfigParameterIndices(parameterList);
    int done = 0;
    for (const QString& index : indices) {
        screen.ShowProgress(QStringLiteral("Saving parm ") + index + QStringLiteral(" ...."));
        screen.LineProgress(++done, static_cast<int>(indices.size()));
        // A read without reply keeps its place as an empty line.
        file.WriteLine(Exchange(app, QStringLiteral("R ") + index + QLatin1Char('\r')));
    }
    // WriteLine returns nothing; a write that failed earlier makes this commit fail. The result is
    // held so the progress label goes before either return.
    const bool written = file.Commit();
    screen.HideProgress();
    if (!written)
        return {false,
                QStringLiteral("The configuration file could not be written, the previous one is kept: "),
                file.ErrorText()};
    return {true, {}, {}};
}

void RecallConfiguration(AppState& app, ConfigFileScreen& screen, const ConfigFileChoice& choose) {
    const QString path = choose(ProposedPath(app));
    if (path.isEmpty())
        return;
    if (app.Ask().MsgBox(QStringLiteral("Recall configuration from ") + path +
                             QStringLiteral(" ?  **Current configuration data will be overwritten**"),
                         MsgButtons::OkCancel, MsgIcon::None, ValuePromptTitle) != MsgAnswer::Ok)
        return;
    if (!QFileInfo(path).isFile()) {
        app.Ask().MsgBox(QStringLiteral("File Not Found"));
        return;
    }
    ReplayConfigurationFile(app, path, screen);
}

ConfigRecallResult ReplayConfigurationFile(AppState& app, const QString& path, ConfigFileScreen& screen) {
    ConfigRecallResult result;
    ConfigFileReader file;
    int lineCount = 0;
    // This first pass only counts lines for the progress total. A failure to open is passed over
    // here because the second Open reports it.
    if (file.Open(path)) {
        QString line;
        while (file.NextLine(line))
            ++lineCount;
        file.Close();
    }
    if (!file.Open(path)) {
        app.Ask().MsgBox(QStringLiteral("The configuration file could not be opened: ") + path,
                         MsgButtons::Ok, MsgIcon::Error, {}, file.ErrorText());
        return result;
    }
    result.opened = true;

    // Called only once the file is open, so the early return above owes no EndReplay.
    screen.BeginReplay();
    QString line;
    while (file.NextLine(line)) {
        ++result.lines;
        screen.ShowProgress(QStringLiteral("Downloading parm: ") + line);
        screen.LineProgress(result.lines, std::max(lineCount, result.lines));
        // The lines before a malformed one are in the meter already; nothing after it is sent.
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
        // An empty line is malformed too, as it lacks the leading R. Leaving by break, not return,
        // keeps the closing calls after the loop.
        if (!requests) {
            result.malformed = true;
            screen.LineMalformed(app.Ask(), line);
            screen.StopWaitMessage();
            break;
        }
        QString lastReply;
        if (!ReplayLine(app, *requests, lastReply)) {
            // One unconfirmed line does not end the replay; the next line is still sent.
            result.unconfirmed.append(line);
            screen.LineNotConfirmed(app.Ask(), line, lastReply);
        }
        app.Link().TimedWait(ConfigLinePauseMs);
    }
    file.Close();
    screen.HideProgress();
    screen.EndReplay();
    return result;
}
