/*
 * Builds the title and version texts; VersionCaption goes through VersionText, so the number
 * format is set in one place.
 */
#include "core/platform/AppInfo.h"

QString ApplicationTitle() {
    return QStringLiteral("NorixView");
}

QString VersionText() {
    return QStringLiteral("%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

QString VersionCaption(const QString& prefix) {
    return prefix + QLatin1Char(' ') + VersionText();
}
