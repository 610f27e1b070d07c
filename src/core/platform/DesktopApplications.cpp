/*
 * Decides whether an installed program can show a file, by reading the desktop's own association
 * and application files. A file name becomes a MIME type, which is first looked up among the
 * chosen programs in the mimeapps.list files and then among the types that desktop files declare.
 * Both passes walk their folders in order of precedence and share the set of removed ids. Nothing
 * is cached: each question reads the files again.
 */
#include "core/platform/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

using Groups = QHash<QString, QHash<QString, QString>>;

// The groups and keys of a desktop or mimeapps.list file; localised keys are left out.
Groups ReadKeyFile(const QString& path) {
    // Keys before the first group heading go under the empty group name. A group that appears
    // twice is merged, and a repeated key keeps its last value.
    Groups groups;
    QFile file(path);
    // A file that is absent or cannot be opened gives no groups, so callers can pass paths that
    // may not exist.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Only the first "=" separates, so a value may contain more of them. A line without one,
        // or with nothing before it, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.contains(QLatin1Char('[')))
            groups[group].insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList ListValue(const QString& value) {
    // Lists usually end in a semicolon; skipping empty parts makes "a;b;" two entries, not three.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool IsTrue(const QString& value) {
    return value == QLatin1String("true");
}

// The program of an Exec line: its first word, quotes removed.
QString ExecProgram(const QString& exec) {
    const QString text = exec.trimmed();
    // A quoted program may contain blanks: "/opt/My App/run" %f gives /opt/My App/run. Without a
    // closing quote the result is empty, which ProgramInstalled takes as not installed.
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
        return close > 0 ? text.mid(1, close - 1) : QString();
    }
    return text.section(QLatin1Char(' '), 0, 0);
}

bool ProgramInstalled(const QString& program) {
    if (program.isEmpty())
        return false;
    // An absolute path must itself be an executable file; any other name is searched for in the
    // PATH.
    const QFileInfo given(program);
    if (given.isAbsolute())
        return given.isFile() && given.isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

struct DesktopEntry {
    bool usable = false; // an application whose program is installed, not hidden
    bool noDisplay = false;
    QStringList mimeTypes;
};

DesktopEntry ReadDesktopEntry(const QString& path) {
    const Groups groups = ReadKeyFile(path);
    const auto found = groups.constFind(QStringLiteral("Desktop Entry"));
    // A file without this group gives the default entry, which is not usable.
    if (found == groups.constEnd())
        return {};
    const QHash<QString, QString>& keys = *found;
    DesktopEntry entry;
    const QString tryExec = keys.value(QStringLiteral("TryExec"));
    // TryExec is optional and counts only when present, but Exec must name an installed program in
    // either case.
    entry.usable = keys.value(QStringLiteral("Type")) == QLatin1String("Application") &&
                   !IsTrue(keys.value(QStringLiteral("Hidden"))) &&
                   (tryExec.isEmpty() || ProgramInstalled(tryExec)) &&
                   ProgramInstalled(ExecProgram(keys.value(QStringLiteral("Exec"))));
    entry.noDisplay = IsTrue(keys.value(QStringLiteral("NoDisplay")));
    entry.mimeTypes = ListValue(keys.value(QStringLiteral("MimeType")));
    return entry;
}

// The desktop file of an id: "vendor-app.desktop" may also be "vendor/app.desktop".
QString FindDesktopFile(const QString& id, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString direct = QDir(folder).filePath(id);
        if (QFileInfo(direct).isFile())
            return direct;
        QString nested = id;
        // Dashes turn into slashes one after another from the left, and earlier ones stay
        // replaced: "a-b-c.desktop" is tried as "a/b-c.desktop", then "a/b/c.desktop". All forms
        // are tried in one folder before the next, so folder precedence outweighs the form of the
        // name.
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash > 0;
             dash = nested.indexOf(QLatin1Char('-'), dash + 1)) {
            nested[dash] = QLatin1Char('/');
            const QString candidate = QDir(folder).filePath(nested);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    return {};
}

} // namespace

DesktopFolders DesktopFolders::FromEnvironment() {
    DesktopFolders folders;
    // The configuration folders go in before the application folders, because
    // DesktopHasApplicationFor reads the lists in this order and an earlier file outranks a later
    // one.
    for (const QString& config : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        folders.associationFiles << QDir(config).filePath(QStringLiteral("mimeapps.list"));
    folders.applicationFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& applications : folders.applicationFolders)
        folders.associationFiles << QDir(applications).filePath(QStringLiteral("mimeapps.list"));
    return folders;
}

bool DesktopHasApplicationFor(const QString& mimeType, const DesktopFolders& folders) {
    if (mimeType.isEmpty())
        return false;
    // Ids whose association was removed by the files read so far; the scan of the application
    // folders below uses the final set.
    QSet<QString> removed;
    for (const QString& path : folders.associationFiles) {
        const Groups groups = ReadKeyFile(path);
        for (const QString& chosen :
             {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")})
            for (const QString& id : ListValue(groups.value(chosen).value(mimeType)))
                if (!removed.contains(id)) {
                    // A chosen id counts only if its desktop file exists and its program is
                    // installed; otherwise the search goes on to the next id. NoDisplay is
                    // deliberately not tested here.
                    const QString file = FindDesktopFile(id, folders.applicationFolders);
                    if (!file.isEmpty() && ReadDesktopEntry(file).usable)
                        return true;
                }
        // Removals are collected after the file's own choices have been tested, so they affect
        // files of lower precedence and the later scan, but not choices made in the same file.
        for (const QString& id :
             ListValue(groups.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }

    QSet<QString> seen; // a user's desktop file hides the system's of the same id
    for (const QString& folder : folders.applicationFolders) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The id is the path below the folder with dashes for slashes, the reverse of what
            // FindDesktopFile does: "vendor/app.desktop" becomes "vendor-app.desktop".
            const QString id =
                QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Recorded before the entry is judged, so a user's copy that is hidden or unusable
            // still blocks the system's file of the same id.
            seen.insert(id);
            if (removed.contains(id))
                continue;
            const DesktopEntry entry = ReadDesktopEntry(path);
            if (entry.usable && !entry.noDisplay && entry.mimeTypes.contains(mimeType))
                return true;
        }
    }
    return false;
}

QString MimeTypeOfFile(const QString& path) {
    // Matching by extension does not look at the content, so the file need not exist yet.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

bool DesktopCanShowFile(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return DesktopHasApplicationFor(MimeTypeOfFile(path), DesktopFolders::FromEnvironment());
#else
    Q_UNUSED(path);
    return true;
#endif
}
