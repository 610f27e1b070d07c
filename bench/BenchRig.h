// The program's link run inside a benchmark: quiet seams, settings of its own, one fixed device.
#pragma once

#include "core/app/AppState.h"
#include "core/platform/Clock.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/Prompts.h"
#include "core/platform/SerialPort.h"
#include "core/platform/SettingsStore.h"

#include <QTemporaryDir>

#include <memory>

class FixedPort : public PortDirectory {
public:
    explicit FixedPort(QString device) : device(std::move(device)) {}
    QString DevicePath(int) const override { return device; }
    QString device;
};

class SilentPrompts : public Prompts {
public:
    QString InputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    MsgAnswer MsgBox(const QString&, MsgButtons, MsgIcon, const QString&, const QString&) override {
        return MsgAnswer::Ok;
    }
};

// The shared state of a program whose main port is set up for the meter on `device`, not yet open.
class BenchApp {
public:
    explicit BenchApp(const QString& device) : ports(device) {
        platform.settings = &settings;
        platform.installation = &installation;
        platform.prompts = &prompts;
        platform.clock = &clock;
        platform.ports = &ports;
        platform.endProgram = [] {};
        app = std::make_unique<AppState>(platform);
        app->MainPort().SetSettings(QStringLiteral("115200,n,8,1"));
        app->MainPort().SetPortNumber(1);
    }
    AppState& App() { return *app; }

private:
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("bench.ini"))};
    InstallationSettings installation;
    SilentPrompts prompts;
    SystemClock clock;
    FixedPort ports;
    Platform platform;
    std::unique_ptr<AppState> app;
};
