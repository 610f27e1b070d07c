// norix-cli as a script runs it: the real binary in its installed layout, its own settings and home
// folder, no display, and the meter emulator on COM5.
#pragma once

#include "support/TestRig.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

struct CliRun {
    int exitCode = -1; // -1: killed by a signal or never ended
    QString out;
    QString err;
};

class CliRig {
public:
    // Installs norix-cli beside its installation file (test secrets) and certificate template, and
    // starts the meter on COM5 with these options. False when any step fails.
    bool Install(emu::Options options);

    QString Path(const QString& name) const { return home.filePath(name); }
    QString SettingsFile() const { return Path(QStringLiteral("config/NorixView/NorixView.ini")); }

    // Starts norix-cli; `input`, when given, is written to its standard input, which is then closed.
    // `childSetup` runs in the child before norix-cli starts (a controlling terminal, say).
    bool Start(QProcess& process, const QStringList& arguments, const QString& input = {},
               const std::function<void()>& childSetup = {}) const;
    CliRun Finish(QProcess& process, int timeoutMs = 120000) const;
    CliRun Cli(const QStringList& arguments, const QString& input = {}) const;

    long RequestCount(const std::string& request) const;
    static QString ReadFile(const QString& path);
    static bool WriteFile(const QString& path, const QByteArray& bytes);

    // The test meter, which also takes the save and restore code as a password (access level 2).
    static emu::Options MeterOptions() {
        emu::Options options = TestSecrets::MeterOptions();
        options.passwords[TestSecrets::SaveRestoreCode.toStdString()] = 2;
        return options;
    }

    static QString Password() { return TestSecrets::UserPassword + QLatin1Char('\n'); }
    static QString SaveRestore() { return TestSecrets::SaveRestoreCode + QLatin1Char('\n'); }

    static inline const QString TemplatePassword = QStringLiteral("tpl739");
    static inline const QString CertificatePassword = QStringLiteral("crt48261");

    // Its own settings and home folder, no display.
    QProcessEnvironment Environment() const;

    QTemporaryDir home;
    TestRig rig;
    QString cli;
};
