// Program-wide run state shared by the windows.
#pragma once

#include <QString>

#include <array>

struct RunState {
    // Read once at start-up.
    QString FirmwareVersionText;      // reply to "R 23" from its 5th character on
    double FirmwareVersionNumber = 0; // the number after the first "V" of that reply
    QString LogonUserName;            // refreshed at each activation of the main window

    // Access.
    QString EnteredPassword; // empty at start, "-" after a refusal; only ever a password the meter accepted
    bool ServiceMode = false;
    long long AccessLevel = 0;         // as the meter gives it: a 64-bit number
    bool PasswordCheckRunning = false; // the meter is being asked; guarded commands do nothing

    bool NanDetectDisabled = false;
    // A box raised from the refresh timer is open: the next tick must not stack another one.
    bool NanQuestionOpen = false;
    bool UnitErrorOpen = false;

    // Refresh timer.
    bool ConfigOwnsLink = false; // the configuration screen is open and owns the link
    bool SimulationRequested = false;
    double PanelRefreshPeriod = 0.5; // seconds
    double NextPanelRefresh = 0;     // day numbers from here on
    std::array<double, 2> MainChartNextRefresh{};
    std::array<bool, 2> ChartWindowOpen{};
    std::array<bool, 2> ChartWindowIdle{true, true};
    std::array<double, 2> ChartWindowSampleTime{2, 2}; // seconds
    std::array<double, 2> ChartWindowNextRefresh{};
};

// The per-chart settings, index 0 or 1, shared by the main charts and the chart windows.
struct ChartSettings {
    std::array<int, 2> NumPoints{20, 20};
    std::array<double, 2> ChartSampleTime{2, 2};
    std::array<float, 2> VerticalMargin{0.2f, 0.2f};
    std::array<int, 2> VerticalMarginFixed{2, 2};
    std::array<float, 2> ChartMin{25, 25};
    std::array<float, 2> ChartMax{50, 50};
    std::array<int, 2> DataType{0, 1};
};
