// The technician watches live flow, temperature, total, time and alarms, trends them, opens every window.
// Calls initMainCharts, initUpdateRates, DecodeAlarms, UpdateMainChart, EnterAndCheckPassword, UpdateChart.
//
// Start-up and shutdown happen here too; it owns the meter's port and the refresh timer for the whole run.
#pragma once

#include "core/app/Alarms.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class AppState;
class ChartWindow;
class PortChooser;
class SimulationWindow;
class DataLoggerWindow;
class ConfigurationScreen;
class CalWindow;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TrendChart;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppState& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. Returns when the port is open and the refresh timer runs (true), or
    // when the technician chose Exit in the port chooser (false).
    bool Load();

    // Start-up steps 5 to 10, after the port has been opened.
    void StartupAfterPortChosen();

    // Start-up procedures.
    void initMainCharts(int chart);
    void initUpdateRates();

    // The refresh timer's work: the live panel, the main charts, the chart windows, the simulation
    // window on request.
    void OnRefreshTick();
    void RefreshPanel();
    void DecodeAlarms();
    void ShowAlarms(const AlarmPanel& panel);

    // Main trend charts and chart windows (MainCharts.cpp).
    void UpdateMainChart(int chart);
    void UpdateChartWindow(int chart);
    void OnCharts();

    // Guarded commands.
    void OnConfigure();
    void OnDataLog();
    void OnResetTotal();
    void OnSimulation();
    void OnCal();

    // Shutdown by "E&xit": the three closing requests, then the end.
    void Shutdown();

    QLineEdit* txtFlow = nullptr;
    QLineEdit* txtTemperature = nullptr;
    QLineEdit* txtTotal = nullptr;
    QLineEdit* txtElapsed = nullptr;
    std::array<QLabel*, 4> lblAlarms{};
    std::array<TrendChart*, 2> mainCharts{};
    std::array<QLabel*, 2> lblXAxis{};
    QPushButton* Command_reset_total = nullptr;
    QPushButton* Command_charts = nullptr;
    QPushButton* Command_data_log = nullptr;
    QPushButton* Command_configure = nullptr;
    QPushButton* Command_simulation = nullptr;
    QPushButton* Command_cal = nullptr;
    QPushButton* Command_exit = nullptr;
    QTimer tmrRefresh;

    PortChooser* CurrentPortChooser() const;

    std::array<double, 2> MainChartReference{};
    std::array<QPointer<ChartWindow>, 2> chartWindows;
    QPointer<SimulationWindow> simulationWindow;
    QPointer<CalWindow> calWindow;
    QPointer<ConfigurationScreen> configScreen;
    QPointer<DataLoggerWindow> logRecorder;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void SaveLogBeforeEnd();
    // The windows the guarded commands open (OpenWindows.cpp).
    void ShowConfiguration();
    void ShowDataLogger();
    void ShowSimulationWindow();
    void ShowCalWindow();

    AppState& app;
    QPointer<PortChooser> chooser;
    QGroupBox* Frame_total = nullptr;
    QGroupBox* Frame_elapsed = nullptr;
    bool ending = false;
    bool configScreenOpening = false; // the configuration screen's load is waiting for the meter
};
