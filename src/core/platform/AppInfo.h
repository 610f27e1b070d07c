// The program's title and version, as every caption shows them.
#pragma once

#include <QString>

inline constexpr int VersionMajor = NORIX_VERSION_MAJOR;
inline constexpr int VersionMinor = NORIX_VERSION_MINOR;
inline constexpr int VersionRevision = NORIX_VERSION_REVISION;

// "NorixView": the first part of the main caption, the default message box title and the
// settings application name.
QString ApplicationTitle();

// "1.0.0"
QString VersionText();

// A caption from a profile text: the text, one blank and the version.
QString VersionCaption(const QString& prefix);
