// config: the meter's configuration saved to a file, recalled from one, a file checked, and the
// meter compared with a file.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigDiff.h"
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigFileIo.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/InstallationSettings.h"
#include "core/tables/NumberText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace {

// Saves a meter's configuration to a file, writes one back, checks a file alone, or lists where
// meter and file differ. CheckConfig limits the action words and options, and RunConfig then picks
// RunConfigDiff or RunConfigFile, which serves save, recall and the check. Whatever can be refused
// from the disk is refused before connecting, and recall and diff both require the whole file to
// pass CheckConfigFile first. Save and recall also need the password and report through
// TerminalConfigScreen, while a diff only reads. A difference or an unconfirmed line ends in a
// refusing exit code, so scripts can rely on it.
QString RecallRefusedText(const ConfigFileCheck& check) {
    return QStringLiteral("Error detected while reading the file, nothing was sent:\n") +
           ConfigCheckText(check);
}

// The configuration procedures' progress on a terminal: "line k of 92", and the lines the meter did
// not confirm, one by one. Ctrl+C ends a recall after the line it is on.
class TerminalConfigScreen : public ConfigFileScreen {
public:
    // Left empty because the terminal shows LineProgress instead of this caption.
    void ShowProgress(const QString&) override {}
    void HideProgress() override { ClearProgress(); }
    // The leading :: is needed: inside the class the plain name would find the member above, which
    // does nothing.
    void LineProgress(int line, int lines) override {
        ::ShowProgress(QStringLiteral("line %1 of %2").arg(line).arg(lines));
    }
    void BeginReplay() override {}
    void EndReplay() override {}
    void LineNotConfirmed(Prompts&, const QString& line, const QString& lastReply, bool notSent) override {
        // The progress display is cleared first so that the error does not run into it.
        HideProgress();
        PrintError((notSent ? QStringLiteral("not restored, too long to send: ")
                            : QStringLiteral("not confirmed: ")) +
                   Printable(line) + QStringLiteral("  meter: ") +
                   (lastReply.isEmpty() ? QStringLiteral("(no reply)") : Printable(lastReply)));
    }
    // RunConfigFile checks the file before connecting, but hands the replay a path and not the
    // checked text, so the replay has a check result of its own. A refusal there is reported in
    // the same words.
    void FileRefused(Prompts&, const ConfigFileCheck& check) override {
        PrintError(RecallRefusedText(check));
    }
    // Without a StopSignals object the answer is false, which is the case throughout a save; a
    // recall sets the pointer before it starts.
    bool StopRequested() override { return stop && stop->Received(); }

    // Not owned: the object must outlive every procedure that is given this screen.
    const StopSignals* stop = nullptr;
};

// The check a recall runs before its first line, without a meter: every line that cannot be
// recalled, with its number and why.
int RunConfigCheck(const QString& path, bool json) {
    const ConfigFileText file = ReadConfigFile(path);
    // A file that cannot be opened gives only the error and no JSON object, even with --json.
    if (!file.opened) {
        PrintError(QStringLiteral("File Not Found: ") + path);
        return ExitRefused;
    }
    const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList());
    if (json) {
        // The first few bad lines and the count of all: a wrong file gives a short answer.
        QJsonArray bad;
        // The list may be shorter than the number of faults; badCount carries the full count.
        for (const ConfigLineFault& fault : check.faults)
            bad.append(QJsonObject{{QStringLiteral("line"), fault.line},
                                   {QStringLiteral("text"), fault.text},
                                   {QStringLiteral("reason"), fault.reason}});
        QJsonArray tooLong;
        for (const int line : check.tooLong)
            tooLong.append(line);
        QJsonObject answer{
            {QStringLiteral("lines"), check.lines}, {QStringLiteral("recalled"), check.replayed},
            {QStringLiteral("bad"), bad},           {QStringLiteral("badCount"), check.faultCount},
            {QStringLiteral("tooLong"), tooLong},   {QStringLiteral("passed"), check.Passed()}};
        // The key is present only if the file was left unread, so its absence means the counts
        // come from real content.
        if (!check.unread.isEmpty())
            answer.insert(QStringLiteral("unread"), check.unread);
        PrintOut(JsonText(answer) + QLatin1Char('\n'));
    } else {
        QString text;
        // Faults come first, then the notes, which a file that passes may have as well. Empty
        // parts are skipped so that no blank line appears.
        for (const QString& part :
             {check.Passed() ? QString() : ConfigCheckText(check), ConfigCheckNotes(check)})
            if (!part.isEmpty())
                text += part + QLatin1Char('\n');
        // An unread file has no lines to count, so the summary is left out.
        if (check.unread.isEmpty())
            text += QStringLiteral("%1 lines, %2 to recall, %3 that cannot be recalled\n")
                        .arg(check.lines)
                        .arg(check.replayed)
                        .arg(check.faultCount);
        PrintOut(text);
    }
    return check.Passed() ? ExitDone : ExitRefused;
}

// Every test that needs only the disk stands before Connect, so a wrong path or a bad file costs
// no exchange with the meter. Past the password, save returns from its own block and the rest is
// recall.
int RunConfigFile(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    // Made absolute so that messages and JSON name the file in full, whatever folder the command
    // was started in.
    const QString path = QFileInfo(arguments.operands.first()).absoluteFilePath();
    const bool save = arguments.subcommand == QLatin1String("save");
    // Returns before any connection, so a file can be checked with no meter attached.
    if (!save && arguments.check)
        return RunConfigCheck(path, arguments.json);
    if (!save) {
        // This text serves the check only; the replay below is given the path.
        const ConfigFileText file = ReadConfigFile(path);
        if (!file.opened) {
            PrintError(QStringLiteral("File Not Found: ") + path);
            return ExitRefused;
        }
        // Checked before the meter is even asked: a file that fails sends nothing.
        if (const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList());
            !check.Passed()) {
            PrintError(RecallRefusedText(check));
            return ExitRefused;
        }
    }
    // The folder is not created; a save into a missing one is refused before the meter is read.
    if (save && !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        PrintError(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
        return ExitRefused;
    }
    const QFileInfo target(path);
    // The link test is needed because exists() follows links: for a link whose target is gone it
    // is false, yet the name is taken and still needs --force.
    if (save && (target.exists() || target.isSymLink()) && !arguments.force) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" already exists; --force overwrites it"));
        return ExitRefused;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    // The password is asked for under the save and restore key, and for a save as well, though
    // that only reads the meter.
    if (const int entered = session.EnterPassword(InstallationKey::SaveRestoreCode); entered != ExitDone)
        return entered;

    AppState& app = session.App();
    TerminalConfigScreen screen;
    if (save) {
        const ConfigSaveResult result =
            WriteConfigurationFile(app, path, ConfigurationParameterList(), screen);
        // The detail can span several lines; they are joined so that the error stays on one: "a",
        // line break, "b" becomes "a; b".
        if (!result.ok) {
            PrintError(result.error + path + QStringLiteral(" (") +
                       QString(result.detail).replace(QLatin1Char('\n'), QStringLiteral("; ")) +
                       QLatin1Char(')'));
            return ExitRefused;
        }
        // Every value was read and saved; one a recall cannot send back is said, not hidden.
        if (!result.notRestorable.isEmpty())
            PrintError(NotRestorableText(result.notRestorable));
        // The parameters arrive as text and leave as JSON numbers.
        QJsonArray notRestorable;
        for (const QString& index : result.notRestorable)
            notRestorable.append(index.toInt());
        PrintOut(arguments.json ? JsonText(QJsonObject{{QStringLiteral("saved"), path},
                                                       {QStringLiteral("notRestorable"), notRestorable}}) +
                                      QLatin1Char('\n')
                                : QStringLiteral("saved ") + path + QLatin1Char('\n'));
        // Parameters that cannot be restored do not change the exit code, since the save itself is
        // complete.
        return ExitDone;
    }
    // The file may change the units: they are read again at the end, as on the screen.
    StopSignals stop;
    // From here the screen can see a stop request, which the replay learns of through
    // StopRequested.
    screen.stop = &stop;
    // Marks the link as taken by the configuration until the flag is cleared below. Nothing
    // between may return, or the flag would stay set.
    app.run.ConfigOwnsLink = true;
    const ConfigRecallResult result =
        ReplayConfigurationFile(app, path, ConfigurationParameterList(), screen);
    // Done while the link is still held, and also after a stopped recall, because the lines
    // already written may have changed the units. After a refused check nothing was sent, so there
    // is nothing to refresh.
    if (result.check.Passed())
        RefreshUnits(app);
    app.run.ConfigOwnsLink = false;
    // A failed check needs no message here, as FileRefused reports it.
    if (!result.opened || !result.check.Passed())
        return ExitRefused;
    // The lines handled include those only read back: 92 handled with 2 of that kind makes 90
    // sent.
    const int sent = result.lines - result.readBackOnly;
    // The unconfirmed list also contains the lines too long to send. With 5 in it and 2 of them
    // not sent, the text reports 3 not confirmed and 2 not restored, so no line is counted twice.
    const qsizetype unconfirmed = result.unconfirmed.size() - result.notSent.size();
    // A line too long to send is named apart: the meter was never asked to take it.
    const QString notSent =
        result.notSent.isEmpty()
            ? QString()
            : QStringLiteral(", %1 not restored (too long to send)").arg(result.notSent.size());
    // Unlike the text, the JSON gives the unconfirmed list whole, so the lines under notSent
    // appear in it too and must not be added to it.
    if (arguments.json)
        PrintOut(JsonText(QJsonObject{
                     {QStringLiteral("lines"), result.lines},
                     {QStringLiteral("of"), result.check.replayed},
                     {QStringLiteral("unconfirmed"), QJsonArray::fromStringList(result.unconfirmed)},
                     {QStringLiteral("notSent"), QJsonArray::fromStringList(result.notSent)},
                     {QStringLiteral("stopped"), result.stopped}}) +
                 QLatin1Char('\n'));
    else if (result.stopped)
        PrintOut(QStringLiteral("stopped after line %1 of %2, %3 not confirmed%4\n")
                     .arg(result.lines)
                     .arg(result.check.replayed)
                     .arg(unconfirmed)
                     .arg(notSent));
    else
        PrintOut(
            QStringLiteral("%1 lines sent, %2 not confirmed%3\n").arg(sent).arg(unconfirmed).arg(notSent));
    // Lines too long to send count against success here as well, being part of the unconfirmed
    // list. A stopped recall is never a success, even if each line so far was confirmed.
    return result.unconfirmed.isEmpty() && !result.stopped ? ExitDone : ExitRefused;
}

// A setting's value for JSON: a number when the text is one.
QJsonValue JsonSettingValue(const QString& text) {
    if (IsNumericText(text)) {
        const double value = ValueOfText(text);
        // JSON has no number for infinity or NaN, so such a value falls through and is given as
        // its text.
        if (std::isfinite(value))
            return value;
    }
    return text;
}

// Only reads the meter, so unlike save and recall it asks for no password.
int RunConfigDiff(CliSession& session) {
    const QString path = QFileInfo(session.arguments.operands.first()).absoluteFilePath();
    const ConfigFileText file = ReadConfigFile(path);
    if (!file.opened) {
        PrintError(QStringLiteral("File Not Found: ") + path);
        return ExitRefused;
    }
    // A reference into file, which therefore has to live until the comparison is done.
    const QStringList& lines = file.lines;
    // The recall's own check first: a file it would refuse is no record to compare with.
    if (const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList()); !check.Passed()) {
        PrintError(QStringLiteral("Error detected while reading the file:\n") + ConfigCheckText(check));
        return ExitRefused;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;

    const ConfigDiffResult result = DiffConfigLines(session.App(), lines, ConfigurationParameterList());
    if (session.arguments.json) {
        QJsonArray differences;
        // A setting the meter did not answer is listed too, with null as its value, so it cannot
        // be taken for an empty text or a zero.
        for (const ConfigDifference& difference : result.differences)
            differences.append(
                QJsonObject{{QStringLiteral("line"), difference.line},
                            {QStringLiteral("parameter"), difference.parameter},
                            {QStringLiteral("name"), difference.name},
                            {QStringLiteral("meter"),
                             difference.read ? JsonSettingValue(difference.meterValue) : QJsonValue()},
                            {QStringLiteral("file"), JsonSettingValue(difference.fileValue)}});
        PrintOut(JsonText(QJsonObject{{QStringLiteral("compared"), result.compared},
                                      {QStringLiteral("differences"), differences},
                                      {QStringLiteral("same"), result.Same()}}) +
                 QLatin1Char('\n'));
    } else {
        QString text;
        // Here arg fills the literal alone and the name is joined on afterwards, so a percent sign
        // in a name or value is left as it is.
        for (const ConfigDifference& difference : result.differences)
            text += Printable(difference.name) + QStringLiteral(" (%1): meter ").arg(difference.parameter) +
                    (difference.read ? Printable(difference.meterValue) : QStringLiteral("(no reply)")) +
                    QStringLiteral(", file ") + Printable(difference.fileValue) + QLatin1Char('\n');
        text += QStringLiteral("%1 settings compared, %2 differ\n")
                    .arg(result.compared)
                    .arg(result.differences.size());
        PrintOut(text);
    }
    // Tested after printing, so the output is complete in this case too. The separate exit code
    // lets a script tell a silent meter from one that differs.
    if (result.NoneRead()) {
        PrintError(QStringLiteral("the meter stopped answering"));
        return ExitNoMeter;
    }
    return result.Same() ? ExitDone : ExitRefused;
}

// Everything except diff goes to RunConfigFile, which takes any word other than save as a recall.
// That holds only because CheckConfig has refused all other words.
int RunConfig(CliSession& session) {
    return session.arguments.subcommand == QLatin1String("diff") ? RunConfigDiff(session)
                                                                 : RunConfigFile(session);
}

// Returns the first fault found, or an empty string: the action word, then the file, then the
// options.
QString CheckConfig(const CliArguments& parsed) {
    if (parsed.subcommand != QLatin1String("save") && parsed.subcommand != QLatin1String("recall") &&
        parsed.subcommand != QLatin1String("diff"))
        return QStringLiteral("config needs save, recall or diff");
    if (const QString fault = OneFile(parsed); !fault.isEmpty())
        return fault;
    // RunConfigFile looks at this option for a recall only, so with save it would be silently
    // ignored and a real save would run.
    if (parsed.check && parsed.subcommand != QLatin1String("recall"))
        return QStringLiteral("--check goes with config recall only");
    // A recall or diff has no file to overwrite; refusing the option keeps it from seeming to have
    // an effect.
    if (parsed.force && parsed.subcommand != QLatin1String("save"))
        return QStringLiteral("--force goes with config save only");
    return {};
}

// Both parameters are ignored: file names are offered at every position.
CliCompletion CompleteConfig(const QString&, const QStringList&) {
    return {CliCompletion::Kind::Files, {}};
}

} // namespace

// The third field of each option names the action it belongs to. CheckConfig enforces the same
// pairing, so a change to one has to be made in both.
CliCommand ConfigCommand() {
    return {
        .name = QStringLiteral("config"),
        .synopsis =
            QStringLiteral("config save FILE [--force]\nconfig recall FILE\nconfig recall --check FILE\n"
                           "config diff FILE"),
        .about = QStringLiteral("save: the meter's configuration to FILE; a parameter the meter does not\n"
                                "answer, or answers NaN or without a number, fails the save; a value too\n"
                                "long to be sent back by a recall is named. recall: check FILE whole (a\n"
                                "file far larger than a configuration file is refused unread), then write\n"
                                "it into the meter, each line confirmed by a read-back; prints every line\n"
                                "that was not confirmed, and a line too long to send, which is only read\n"
                                "back; Ctrl+C stops after the line being written. --check: the\n"
                                "recall's check of FILE, without sending anything. diff: the meter against\n"
                                "FILE, reading only: each setting that differs, named, with the meter's\n"
                                "and the file's value (as the recall's read-back compares); exit status\n"
                                "0 same, 1 differ: the as-found / as-left record of a service report"),
        .options = {{QStringLiteral("--force"),
                     QStringLiteral("save: replace an existing FILE"),
                     {QStringLiteral("save")}},
                    {QStringLiteral("--check"),
                     QStringLiteral("recall: check the file only"),
                     {QStringLiteral("recall")}}},
        .examples = QStringLiteral("norix-cli --port /dev/ttyUSB0 config save meter-0417.txt\n"
                                   "norix-cli --port 3 config recall meter-0417.txt\n"
                                   "norix-cli config recall --check meter-0417.txt\n"
                                   "norix-cli --port 3 config diff meter-0417.txt"),
        .actions = {QStringLiteral("save"), QStringLiteral("recall"), QStringLiteral("diff")},
        .check = CheckConfig,
        .complete = CompleteConfig,
        .run = RunConfig,
    };
}
