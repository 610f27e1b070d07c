#include "core/configuration/ConfigFile.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/FolderProcedures.h"
#include "core/configuration/ConfigRequests.h"
#include "core/link/MeterLink.h"
#include "core/platform/Prompts.h"
#include "core/platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const QString SettingsSection = QStringLiteral("Configuration");
const QString FilenameKey = QStringLiteral("Filename");
const QString ReadErrorText = QStringLiteral("Error detected while reading the file");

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
    if (code != FolderReady || folder.size() < 3) {
        app.Ask().MsgBox(QStringLiteral("Error in Creating Folder, Err =") + FolderCodeText(code));
        return false;
    }
    return true;
}

// Sets one line, up to three times, until the meter's read-back confirms it. The last read-back
// reply, empty when the meter did not answer.
bool ReplayLine(AppState& app, const QString& line, QString& lastReply) {
    const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
    if (!requests)
        return false;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        SetSetting(app, requests->set);
        app.Link().TimedWait(ConfigReadBackDelayMs);
        lastReply = Exchange(app, requests->readBack);
        if (ReadBackConfirms(line, lastReply))
            return true;
    }
    return false;
}

// Every line of the file, or nothing when it cannot be read.
std::optional<QStringList> ReadConfigLines(const QString& path, QString& errorText) {
    ConfigFileReader file;
    if (!file.Open(path)) {
        errorText = file.ErrorText();
        return std::nullopt;
    }
    QStringList lines;
    QString line;
    while (file.NextLine(line))
        lines << line;
    file.Close();
    return lines;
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

void ConfigFileScreen::FileRefused(Prompts& ask, const ConfigFileCheck& check) {
    ask.MsgBox(ReadErrorText, MsgButtons::Ok, MsgIcon::None, {}, ConfigCheckText(check));
}

void SaveConfiguration(AppState& app, const QString& parameterList, ConfigFileScreen& screen,
                       const ConfigFileChoice& choose) {
    const QString path = choose(ProposedPath(app));
    if (path.isEmpty())
        return;
    if (app.Ask().MsgBox(QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?"),
                         MsgButtons::OkCancel, MsgIcon::None, ValuePromptTitle) != MsgAnswer::Ok)
        return;
    if (!FolderReadyFor(app, path))
        return;
    const ConfigSaveResult result = WriteConfigurationFile(app, path, parameterList, screen);
    if (!result.ok)
        app.Ask().MsgBox(result.error + path, MsgButtons::Ok, MsgIcon::Error, {}, result.detail);
}

ConfigSaveResult WriteConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                        ConfigFileScreen& screen) {
    ConfigFileWriter file;
    if (!file.Open(path))
        return {false, QStringLiteral("The configuration file could not be created: "), file.ErrorText(), {}};
    app.Settings().SaveSetting(SettingsSection, FilenameKey, path);

    const QStringList indices = ConfigParameterIndices(parameterList);
    QStringList unanswered;
    int done = 0;
    for (const QString& index : indices) {
        screen.ShowProgress(QStringLiteral("Saving parm ") + index + QStringLiteral(" ...."));
        screen.LineProgress(++done, static_cast<int>(indices.size()));
        const QString reply = Exchange(app, QStringLiteral("R ") + index + QLatin1Char('\r'));
        if (reply.isEmpty())
            unanswered << index;
        file.WriteLine(reply);
    }
    // A file with a setting missing is no copy of the meter: the previous file is worth more.
    if (!unanswered.isEmpty()) {
        screen.HideProgress();
        return {
            false, QStringLiteral("The meter did not answer every read; the configuration was not saved to "),
            QStringLiteral("No answer for parameters ") + unanswered.join(QStringLiteral(", ")), unanswered};
    }
    const bool written = file.Commit();
    screen.HideProgress();
    if (!written)
        return {false,
                QStringLiteral("The configuration file could not be written, the previous one is kept: "),
                file.ErrorText(),
                {}};
    return {true, {}, {}, {}};
}

void RecallConfiguration(AppState& app, const QString& parameterList, ConfigFileScreen& screen,
                         const ConfigFileChoice& choose) {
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
    ReplayConfigurationFile(app, path, parameterList, screen);
}

ConfigRecallResult ReplayConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                           ConfigFileScreen& screen) {
    ConfigRecallResult result;
    QString errorText;
    const std::optional<QStringList> lines = ReadConfigLines(path, errorText);
    if (!lines) {
        app.Ask().MsgBox(QStringLiteral("The configuration file could not be opened: ") + path,
                         MsgButtons::Ok, MsgIcon::Error, {}, errorText);
        return result;
    }
    result.opened = true;
    // Checked whole first: a file that stopped half way would leave the meter half configured.
    result.check = CheckConfigLines(*lines, parameterList);
    if (!result.check.Passed()) {
        screen.FileRefused(app.Ask(), result.check);
        return result;
    }

    screen.BeginReplay();
    for (const QString& line : *lines) {
        if (IsBlankConfigLine(line))
            continue;
        ++result.lines;
        screen.ShowProgress(QStringLiteral("Downloading parm: ") + line);
        screen.LineProgress(result.lines, result.check.replayed);
        QString lastReply;
        if (!ReplayLine(app, line, lastReply)) {
            result.unconfirmed.append(line);
            screen.LineNotConfirmed(app.Ask(), line, lastReply);
        }
        app.Link().TimedWait(ConfigLinePauseMs);
        if (result.lines < result.check.replayed && screen.StopRequested()) {
            result.stopped = true;
            break;
        }
    }
    screen.HideProgress();
    screen.EndReplay();
    return result;
}
