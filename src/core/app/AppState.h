// Everything the windows share, built once by main() (or by a test with its own seams) and
// handed to every window by reference.
#pragma once

#include "core/app/LoggerState.h"
#include "core/app/RunState.h"
#include "core/link/LinkState.h"
#include "core/tables/ParameterDictionary.h"
#include "core/tables/UnitTables.h"

#include <QString>

#include <functional>
#include <memory>

class Clock;
class InstallationSettings;
class MeterLink;
class PortDirectory;
class Prompts;
class SerialPort;
class SettingsStore;

// The seams over outside facilities.
struct Platform {
    SettingsStore* settings = nullptr;
    InstallationSettings* installation = nullptr;
    Prompts* prompts = nullptr;
    Clock* clock = nullptr;
    PortDirectory* ports = nullptr;
    std::function<QString()> userName;
    // Ends the program at once. In tests it only records the call; the caller returns right after.
    std::function<void()> endProgram;
};

class AppState {
public:
    explicit AppState(Platform platform);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    Platform platform;

    LinkState link;
    UnitTables unitTables;
    ParameterTables parameterTables;
    UnitState units;
    RunState run;
    ChartSettings charts;
    LoggerState logger;

    // The meter's port and the link over it: owned for the whole run.
    SerialPort& MainPort() { return *mainPort; }
    MeterLink& Link() { return *meterLink; }

    SettingsStore& Settings() { return *platform.settings; }
    Prompts& Ask() { return *platform.prompts; }

private:
    std::unique_ptr<SerialPort> mainPort;
    std::unique_ptr<MeterLink> meterLink;
};
