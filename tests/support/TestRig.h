// Scripted seams and a meter emulator on a pty, for tests that drive the real link and windows.
#pragma once

#include "core/app/AppState.h"
#include "core/platform/Clock.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/Prompts.h"
#include "core/platform/SettingsStore.h"

#include "MeterEmulator.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Answers prompts from queues and records every one shown.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        bool isInput = false;
        QString text;
        QString title;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        QString preset;
        bool masked = false;
        QString detail;
    };

    QString InputBox(const QString& prompt, const QString& title, const QString& preset,
                     bool masked) override;
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     const QString& detail) override;

    // Queued answers; with none queued an input box is cancelled and a message box gets its
    // first button (OK or Yes).
    QStringList inputAnswers;
    QList<MsgAnswer> messageAnswers;
    QList<Shown> shown;
    // Runs while a message box is "open", for tests of what happens meanwhile.
    std::function<void(const QString& text)> whileMessageOpen;

    QStringList Messages() const; // texts of the message boxes shown, in order
    QStringList Inputs() const;   // prompts of the input boxes shown, in order
};

class ScriptedClock : public Clock {
public:
    double Now() override { return now; }
    void AdvanceSeconds(double seconds) { now += seconds / SecondsPerDay; }
    double now = 46000.5; // a fixed day at noon
};

// Port numbers map to chosen devices; every other number to a device that does not exist.
class MapPortDirectory : public PortDirectory {
public:
    QString DevicePath(int portNumber) const override;
    QMap<int, QString> devices;
    mutable QList<int> asked; // every port number looked up, in order
};

struct TestRig {
    TestRig();
    ~TestRig();

    // Starts the emulator and maps COM<port> to its stable link. False (with a reason) on failure.
    bool StartMeter(int port = 5, emu::Options options = {});
    // Opens the main port on COM<port> at the meter's line settings, as the chooser's OK does.
    bool OpenMainPort(int port = 5);
    // The secrets of the installation, test values only.
    void SetTestSecrets();
    // The test secrets, the emulator on COM<port> and the main port open: the start of a test
    // against the meter. The meter knows the test passwords unless other options are given.
    bool StartMeterAndOpen(int port = 5);
    bool StartMeterAndOpen(int port, emu::Options options);

    QString MeterLinkPath() const { return folder.filePath(QStringLiteral("ttyMeter")); }
    std::vector<std::string> Requests() const {
        return meter ? meter->requests() : std::vector<std::string>{};
    }

    QTemporaryDir folder;
    SettingsStore settings;
    InstallationSettings installation;
    ScriptedPrompts prompts;
    ScriptedClock clock;
    MapPortDirectory ports;
    int endProgramCalls = 0;
    std::unique_ptr<AppState> app;
    std::unique_ptr<emu::MeterEmulator> meter;
};

// Test values of the installation's secrets.
namespace TestSecrets {
inline const QString ServiceCode = QStringLiteral("7391");
inline const QString FactoryPassword = QStringLiteral("5826");
inline const QString SaveRestoreCode = QStringLiteral("4417");
inline const QString Level1Code = QStringLiteral("3302");
inline const QString UserPassword = QStringLiteral("2468");

// A meter that knows the test user password (access level 2) and the factory password (level 3).
inline emu::Options MeterOptions() {
    emu::Options options;
    options.passwords = {{UserPassword.toStdString(), 2}, {FactoryPassword.toStdString(), 3}};
    return options;
}
} // namespace TestSecrets
