#include "core/app/FolderProcedures.h"

#include "core/app/AppState.h"
#include "core/platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

#ifdef Q_OS_WIN
constexpr QChar Separator = QLatin1Char('\\');
#else
constexpr QChar Separator = QLatin1Char('/');
#endif

enum class Lookup { Folder, Missing, Failed };

// Whether the path names a folder, or cannot be looked up at all. A missing level, a level that is
// a file, or a level the user may not search all count as "not there": creating it then fails
// with its own code.
Lookup LookUp(const QString& path) {
    if (path.contains(QChar(0)))
        return Lookup::Failed;
#ifdef Q_OS_WIN
    // A drive that does not exist or is not ready cannot be looked up.
    if (path.size() >= 2 && path[1] == QLatin1Char(':') &&
        !QFileInfo::exists(path.left(2) + QLatin1Char('\\')))
        return Lookup::Failed;
    return QFileInfo(path).isDir() ? Lookup::Folder : Lookup::Missing;
#else
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? Lookup::Folder : Lookup::Missing;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
        return Lookup::Missing;
    default: // ENAMETOOLONG, ELOOP, EIO ...
        return Lookup::Failed;
    }
#endif
}

bool IsFolder(const QString& path) {
    return LookUp(path) == Lookup::Folder;
}

bool IsRelative(const QString& path) {
#ifdef Q_OS_WIN
    // The shell's rule: a leading backslash or a drive letter and colon makes a path absolute.
    if (path.startsWith(QLatin1Char('\\')))
        return false;
    return !(path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':'));
#else
    return !path.startsWith(Separator);
#endif
}

struct RootAndRest {
    QString root;
    QString rest;
};

// False when the path has neither a drive nor a network root.
bool SplitRoot(const QString& path, RootAndRest& parts) {
#ifdef Q_OS_WIN
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // \\server\share is the root; the rest follows the backslash after the share name.
        const qsizetype shareStart = path.indexOf(Separator, 2);
        const qsizetype afterShare = shareStart < 0 ? -1 : path.indexOf(Separator, shareStart + 1);
        if (afterShare < 0) {
            parts = {path, QString()};
        } else {
            parts = {path.left(afterShare), path.mid(afterShare + 1)};
        }
        return true;
    }
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    parts = {path.left(colon + 1), path.mid(colon + 2)};
    return true;
#else
    if (!path.startsWith(Separator))
        return false;
    parts = {QString(Separator), path.mid(1)};
    return true;
#endif
}

QString Join(const QString& folder, const QString& part) {
    return folder.endsWith(Separator) ? folder + part : folder + Separator + part;
}

} // namespace

QString FolderOfPath(const QString& path) {
    const qsizetype last = path.lastIndexOf(Separator);
    return last < 0 ? QString() : path.left(last + 1);
}

QString FolderCodeText(int code) {
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

int CreateFolderPath(const QString& folderPath) {
    const Lookup found = LookUp(folderPath);
    if (found == Lookup::Failed)
        return FolderLookupFailed;
    if (IsRelative(folderPath))
        return FolderPathRelative;
    if (found == Lookup::Folder)
        return FolderReady;

    QString path = folderPath;
    if (path.endsWith(Separator))
        path.chop(1);
    if (path.lastIndexOf(Separator) < path.lastIndexOf(QLatin1Char('.')))
        return FolderPathIsFile;

    RootAndRest parts;
    if (!SplitRoot(path, parts))
        return FolderPathNoRoot;

    QString current = parts.root;
#ifdef Q_OS_WIN
    // Continue from the drive as the file system names it ("C:", the share).
    if (!parts.root.startsWith(QStringLiteral("\\\\")))
        current = parts.root.toUpper();
#endif
    const QStringList levels = parts.rest.split(Separator);
    for (const QString& level : levels) {
        current = Join(current, level);
        if (IsFolder(current))
            continue;
        if (!QDir().mkdir(current) && !IsFolder(current))
            return FolderCreateFailed;
    }
    return FolderReady;
}

bool EnsureFolderWritable(AppState& app, const QString& filePath) {
    const QString folder = FolderOfPath(filePath);
    if (!IsFolder(folder)) {
        if (app.Ask().MsgBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"),
                             MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
        const int code = CreateFolderPath(folder);
        if (code != FolderReady || folder.size() < 3) {
            app.Ask().MsgBox(QStringLiteral("Error in Creating Folder, Err =") + FolderCodeText(code));
            return false;
        }
    }

    // A throw-away file proves the folder takes files before a long run depends on it.
    if (FolderTakesTestFile(folder))
        return true;

    app.Ask().MsgBox(QStringLiteral("Error Creating Test File in Folder:") + folder + QStringLiteral(".") +
                         QLatin1Char('\r') + QStringLiteral(" Please Change Filename or Folder."),
                     MsgButtons::Ok, MsgIcon::Error, QStringLiteral("Error"));
    return false;
}

bool FolderTakesTestFile(const QString& folder) {
    // A name of its own, so no file of the technician's is ever written over or deleted.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("norixview-write-test-XXXXXX.tmp")));
    if (!file.open())
        return false;
    const QByteArray line("\"Write Data\"\r\n");
    const bool written = file.write(line) == line.size() && file.flush();
    const bool found = QFileInfo::exists(file.fileName());
    file.close();
    const bool removed = file.remove();
    return written && found && removed;
}
