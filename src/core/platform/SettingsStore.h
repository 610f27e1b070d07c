// The per-user settings store: text values addressed by section and key.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

class SettingsStore {
public:
    // An INI file at this path (created on the first save).
    explicit SettingsStore(const QString& fileName);

    // The program's own store: ~/.config/NorixView/NorixView.ini on Linux (XDG_CONFIG_HOME is honoured).
    static QString DefaultFileName();

    // The stored text, or the default when the key is absent.
    QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool HasSetting(const QString& section, const QString& key) const;
    // Stored and written through at once: the program may end at any moment afterwards.
    void SaveSetting(const QString& section, const QString& key, const QString& value);
    // Saves are dropped from now on: the command line reads the windows' choices but never
    // changes them.
    void SetReadOnly() { readOnly = true; }

    QString FileName() const;

private:
    std::unique_ptr<QSettings> settings;
    bool readOnly = false;
};
