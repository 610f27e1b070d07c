// Whether the desktop has a program that shows a kind of file. The desktop's "open" reports
// success as soon as a launcher exists, even when no installed program can show the file, so a
// caller that tells the technician "it is open" asks here first.
#pragma once

#include <QString>
#include <QStringList>

// Where the desktop keeps its associations, each list in order of precedence.
struct DesktopFolders {
    // mimeapps.list files: the user's, then the system's.
    QStringList associationFiles;
    // Folders of desktop files: the user's, then the system's.
    QStringList applicationFolders;

    // The folders the XDG base directories name for this session.
    static DesktopFolders FromEnvironment();
};

// True when a program is chosen for the MIME type (a default or added association whose desktop
// file is there and whose program is installed), or when a desktop file shown in the menus
// declares the type, has an installed program and is not removed from the type's associations.
// A desktop file hidden from the menus counts only when chosen: office suites install such files
// for their import filters even where they cannot show a document.
bool DesktopHasApplicationFor(const QString& mimeType, const DesktopFolders& folders);

// The MIME type of a file by its name, and whether this desktop can show it. Where the desktop
// is not an XDG one (Windows, macOS), its "open" is trusted.
QString MimeTypeOfFile(const QString& path);
bool DesktopCanShowFile(const QString& path);
