// The installation's secrets (service code, factory password, the two access codes, the two
// certificate workbook passwords), read from a file the installer owns. Values are handed to the
// code that needs them and never shown, logged or written anywhere.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace InstallationKey {
inline const QString ServiceCode = QStringLiteral("ServiceCode");
inline const QString FactoryPassword = QStringLiteral("FactoryPassword");
inline const QString SaveRestoreCode = QStringLiteral("SaveRestoreCode");
inline const QString Level1Code = QStringLiteral("Level1Code");
inline const QString TemplatePassword = QStringLiteral("TemplatePassword");
inline const QString CertificatePassword = QStringLiteral("CertificatePassword");
} // namespace InstallationKey

class InstallationSettings {
public:
    InstallationSettings() = default;

    // The first candidate file that exists is read. A file that other users may write is refused.
    static InstallationSettings Load(const QStringList& candidates);
    static InstallationSettings LoadFile(const QString& fileName);
    // <folder of the executable>/../etc/norixview/installation.conf, then /etc/norixview/installation.conf.
    static QStringList DefaultCandidates();

    // Set only when the key is present with a non-empty value.
    std::optional<QString> Value(const QString& key) const;

    // Where the values came from, or where they were looked for.
    QString Location() const { return location; }
    // Why the file was not used (empty when it was read).
    QString Problem() const { return problem; }

    // A message for an action that needs a missing value: names the key and the file, never a value.
    QString MissingMessage(const QString& key) const;

    void SetValueForTest(const QString& key, const QString& value) { values.insert(key, value); }

private:
    QHash<QString, QString> values;
    QString location;
    QString problem;
};
