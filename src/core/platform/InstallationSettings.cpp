/*
 * Reads key and value settings from one installation file and keeps the reason when that fails.
 * Load picks the file and hands it to LoadFile, which checks it before reading. Failures are not
 * thrown: they leave the values empty and fill the problem text, which MissingMessage later adds
 * to what the user sees.
 */
#include "core/platform/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

InstallationSettings InstallationSettings::Load(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        // The first existing file decides. If LoadFile refuses it or cannot read it, the later
        // candidates are not tried, and the result carries the problem.
        if (QFileInfo::exists(candidate))
            return LoadFile(candidate);
    }
    InstallationSettings none;
    none.location = candidates.join(QStringLiteral(", "));
    none.problem = QStringLiteral("No installation file was found (looked for %1).").arg(none.location);
    return none;
}

InstallationSettings InstallationSettings::LoadFile(const QString& fileName) {
    InstallationSettings result;
    result.location = fileName;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        result.problem = QStringLiteral("The installation file %1 does not exist.").arg(fileName);
        return result;
    }
    // Anyone who can write this file could swap the codes the program sends to the meter.
    if (info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup)) {
        result.problem =
            QStringLiteral("The installation file %1 can be changed by other users; it is not used. "
                           "Make it writable by its owner only (chmod 600 or 640).")
                .arg(fileName);
        return result;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.problem =
            QStringLiteral("The installation file %1 cannot be read: %2").arg(fileName, file.errorString());
        return result;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        // Section headings are skipped like comments, so all keys share one flat space and a key
        // repeated in another section replaces the earlier value.
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('[')))
            continue;
        // Splits at the first "=", so a value may itself contain that character.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Dropping empty values makes "Key=" the same as an absent key for Value, and it does not
        // erase a value set by an earlier line.
        if (!value.isEmpty())
            result.values.insert(key, value);
    }
    return result;
}

QStringList InstallationSettings::DefaultCandidates() {
    const QString exeFolder = QCoreApplication::applicationDirPath();
    // The ".." is resolved in the text of the path: an executable in /opt/app/bin looks in
    // /opt/app/etc/norixview. The application object must exist before this is called.
    return {QDir::cleanPath(exeFolder + QStringLiteral("/../etc/norixview/installation.conf")),
            QStringLiteral("/etc/norixview/installation.conf")};
}

std::optional<QString> InstallationSettings::Value(const QString& key) const {
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        return std::nullopt;
    return found.value();
}

QString InstallationSettings::MissingMessage(const QString& key) const {
    // A recorded problem explains the missing value by itself; without one the file was read, so
    // the user is told where to add the key.
    QString message = QStringLiteral("The installation setting \"%1\" is not available.").arg(key);
    if (!problem.isEmpty())
        message += QLatin1Char(' ') + problem;
    else
        message += QStringLiteral(" Add it to %1.").arg(location);
    return message;
}
