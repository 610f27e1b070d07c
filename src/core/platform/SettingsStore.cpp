/*
 * Reads and writes text values in one INI file through QSettings. Lookups, presence tests and
 * saves share one "section/key" address, so a value is found again only under the same pair. A
 * read-only store still reads but drops saves.
 */
#include "core/platform/SettingsStore.h"

#include "core/platform/AppInfo.h"

namespace {
QString Address(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}
} // namespace

SettingsStore::SettingsStore(const QString& fileName)
    : settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

QString SettingsStore::DefaultFileName() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, ApplicationTitle(), ApplicationTitle())
        .fileName();
}

QString SettingsStore::GetSetting(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    const QVariant value = settings->value(Address(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

bool SettingsStore::HasSetting(const QString& section, const QString& key) const {
    return settings->contains(Address(section, key));
}

void SettingsStore::SaveSetting(const QString& section, const QString& key, const QString& value) {
    // Checked before the value is set, so a dropped save does not show up in later reads from this
    // object either.
    if (readOnly)
        return;
    settings->setValue(Address(section, key), value);
    settings->sync();
}

QString SettingsStore::FileName() const {
    return settings->fileName();
}
