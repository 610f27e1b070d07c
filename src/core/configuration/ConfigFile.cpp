/*
 * Saves the meter's settings to a file and sets them in a meter again from one. Saving reads the
 * listed parameters one after another into a ConfigFileWriter and commits it only if each gave a
 * value; recalling reads and checks the whole file, then sets and reads back its lines in order.
 * SaveConfiguration and RecallConfiguration ask for the path and the consent, while
 * WriteConfigurationFile and ReplayConfigurationFile do the transfer without those questions.
 * Progress, stopping and failed lines go through the ConfigFileScreen, and the path of the last
 * saved file is kept in the settings store.
 */
#include "core/configuration/ConfigFile.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/FolderProcedures.h"
#include "core/configuration/ConfigRequests.h"
#include "core/link/MeterLink.h"
#include "core/platform/Prompts.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/ParameterDictionary.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// Read by ProposedPath and written after a finished save; a recall uses the stored path but does
// not change it.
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
    // A folder text under three characters, such as "c:", counts as a failure whatever code came
    // back.
    if (code != FolderReady || folder.size() < 3) {
        app.Ask().MsgBox(QStringLiteral("Error in Creating Folder, Err =") + FolderCodeText(code));
        return false;
    }
    return true;
}

// Sets one line, up to three times, until the meter's read-back confirms it. The last read-back
// reply, empty when the meter did not answer. A line too long to send is only read back: the meter
// may hold that value already.
bool ReplayLine(AppState& app, const QString& line, QString& lastReply) {
    const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
    // lastReply is left untouched here, so the caller passes it in empty.
    if (!requests)
        return false;
    if (ConfigLineTooLongToSend(line)) {
        lastReply = Exchange(app, requests->readBack);
        return ReadBackConfirms(line, lastReply);
    }
    // Each attempt sends the set again and not just the read, so a line that never confirms costs
    // three sets, three pauses and three reads.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        SetSetting(app, requests->set);
        app.Link().TimedWait(ConfigReadBackDelayMs);
        lastReply = Exchange(app, requests->readBack);
        if (ReadBackConfirms(line, lastReply))
            return true;
    }
    return false;
}

} // namespace

QString ProposedConfigPath(const QString& storedFilename, const QString& logonUserName,
                           const QString& homeFolder) {
    // The stored name is returned without a look at the disk, so it may name a file that has since
    // been removed.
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

void ConfigFileScreen::LineNotConfirmed(Prompts& ask, const QString& line, const QString& lastReply,
                                        bool notSent) {
    ask.MsgBox(QStringLiteral("Error in setting data into Norix Meter.") + QStringLiteral("\r\n") +
                   QStringLiteral("File=") + line + QStringLiteral("     NorixMeter=") + lastReply,
               MsgButtons::OkCancel, MsgIcon::None, {},
               notSent ? QStringLiteral("The value is too long to be sent to the meter; it was not sent.")
                       : QString());
}

void ConfigFileScreen::FileRefused(Prompts& ask, const ConfigFileCheck& check) {
    ask.MsgBox(ReadErrorText, MsgButtons::Ok, MsgIcon::None, {}, ConfigCheckText(check));
}

std::optional<ConfigSaveResult> SaveConfiguration(AppState& app, const QString& parameterList,
                                                  ConfigFileScreen& screen, const ConfigFileChoice& choose) {
    // The questions come in this order so that a folder is created only for a path that was chosen
    // and confirmed. Each way out with nothing means that no reading began; a failure later comes
    // back as a result with ok false.
    const QString path = choose(ProposedPath(app));
    if (path.isEmpty())
        return std::nullopt;
    if (app.Ask().MsgBox(QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?"),
                         MsgButtons::OkCancel, MsgIcon::None, ValuePromptTitle) != MsgAnswer::Ok)
        return std::nullopt;
    if (!FolderReadyFor(app, path))
        return std::nullopt;
    return WriteConfigurationFile(app, path, parameterList, screen);
}

ConfigSaveResult WriteConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                        ConfigFileScreen& screen) {
    ConfigSaveResult result;
    result.path = path;
    ConfigFileWriter file;
    // Opened before the first read, so a path that cannot be written is reported without waiting
    // for the meter.
    if (!file.Open(path)) {
        result.error = QStringLiteral("The configuration file could not be created: ");
        result.detail = file.ErrorText();
        return result;
    }

    const QStringList indices = ConfigParameterIndices(parameterList);
    QStringList withoutValueWhy;
    int done = 0;
    // The loop does not stop at a bad reply, so that the error detail can name all the parameters
    // concerned.
    for (const QString& index : indices) {
        screen.ShowProgress(QStringLiteral("Saving parm ") + index + QStringLiteral(" ...."));
        screen.LineProgress(++done, static_cast<int>(indices.size()));
        const QString reply = Exchange(app, QStringLiteral("R ") + index + QLatin1Char('\r'));
        const SavedReply saved =
            JudgeSavedReply(reply, IsTextParameter(app.parameterTables, index.toInt()), indices);
        // Tested before the judged kind, so an unanswered parameter is listed as unanswered and
        // not also as one without a value.
        if (reply.isEmpty()) {
            result.unanswered << index;
        } else if (saved.kind == SavedReplyKind::NoValue) {
            result.withoutValue << index;
            withoutValueWhy << index + QStringLiteral(" (") + saved.why + QLatin1Char(')');
        } else if (saved.kind == SavedReplyKind::TooLongToRestore) {
            // This kind does not prevent the save: the line is kept in the file, and the result
            // names it for the caller.
            result.notRestorable << index;
        }
        // Empty replies are written as well, but a file holding one is not committed, since the
        // error return below comes first.
        file.WriteLine(reply);
    }
    screen.HideProgress();
    // A file with a setting missing is no copy of the meter: the previous file is worth more.
    if (!result.unanswered.isEmpty() || !result.withoutValue.isEmpty()) {
        result.error =
            result.withoutValue.isEmpty()
                ? QStringLiteral("The meter did not answer every read; the configuration was not saved to ")
                : QStringLiteral("The meter did not give a value for every setting; the configuration "
                                 "was not saved to ");
        QStringList detail;
        if (!result.unanswered.isEmpty())
            detail << QStringLiteral("No answer for parameters ") +
                          result.unanswered.join(QStringLiteral(", "));
        if (!withoutValueWhy.isEmpty())
            detail << QStringLiteral("No value for parameters ") + withoutValueWhy.join(QStringLiteral(", "));
        result.detail = detail.join(QLatin1Char('\n'));
        return result;
    }
    if (!file.Commit()) {
        result.error =
            QStringLiteral("The configuration file could not be written, the previous one is kept: ");
        result.detail = file.ErrorText();
        return result;
    }
    // Only a file that now exists is proposed next time.
    app.Settings().SaveSetting(SettingsSection, FilenameKey, path);
    result.ok = true;
    return result;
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

ConfigFileCheck CheckConfigFile(const ConfigFileText& file, const QString& parameterList) {
    if (!file.unread.isEmpty()) {
        ConfigFileCheck check;
        check.unread = file.unread;
        return check;
    }
    return CheckConfigLines(file.lines, parameterList);
}

ConfigRecallResult ReplayConfigurationFile(AppState& app, const QString& path, const QString& parameterList,
                                           ConfigFileScreen& screen) {
    ConfigRecallResult result;
    const ConfigFileText file = ReadConfigFile(path);
    if (!file.opened) {
        app.Ask().MsgBox(QStringLiteral("The configuration file could not be opened: ") + path,
                         MsgButtons::Ok, MsgIcon::Error, {}, file.errorText);
        return result;
    }
    result.opened = true;
    // Checked whole first: a file that stopped half way would leave the meter half configured.
    result.check = CheckConfigFile(file, parameterList);
    if (!result.check.Passed()) {
        screen.FileRefused(app.Ask(), result.check);
        return result;
    }

    // The returns above come before BeginReplay, so it is paired with EndReplay; a way out added
    // to the loop has to be a break to keep that.
    screen.BeginReplay();
    for (const QString& line : file.lines) {
        if (IsBlankConfigLine(line))
            continue;
        // Counts the lines that are not blank, to match check.replayed as the total for the
        // progress and the stop test.
        ++result.lines;
        screen.ShowProgress(QStringLiteral("Downloading parm: ") + line);
        screen.LineProgress(result.lines, result.check.replayed);
        QString lastReply;
        const bool tooLong = ConfigLineTooLongToSend(line);
        // A line too long to send is counted here even if the meter already holds its value; it
        // enters notSent only when the read-back does not confirm it.
        result.readBackOnly += tooLong ? 1 : 0;
        if (!ReplayLine(app, line, lastReply)) {
            const bool notSent = tooLong;
            // A failed line does not end the replay: it is recorded and shown, and the next line
            // follows.
            result.unconfirmed.append(line);
            if (notSent)
                result.notSent.append(line);
            screen.LineNotConfirmed(app.Ask(), line, lastReply, notSent);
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
