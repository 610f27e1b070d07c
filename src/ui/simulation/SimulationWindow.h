// The technician sets the simulated flow and temperature here, and starts and halts the meter's simulation.
// Calls Transact, TransactAndSettle and AwaitReply through SimulationMeter; sends the factory password.
//
// It closes itself (Exit or the close box), restarts the main refresh timer and deletes itself once none
// of its handlers is still waiting.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include "core/simulation/SimulationMeter.h"

#include <QWidget>

class AppState;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;

class SimulationWindow : public QWidget {
    Q_OBJECT
public:
    // The refresh timer is the main window's; it must outlive every unload of this window.
    SimulationWindow(AppState& app, QTimer& refreshTimer, QWidget* parent = nullptr);
    ~SimulationWindow() override;

    // Caption, access password, the two simulation values and the meter's simulation state; then
    // the refresh timer runs again. Called with the refresh timer stopped, before the window shows.
    void Load();

    // The window has been unloaded and will delete itself.
    bool Unloaded() const { return unloaded; }

    QGroupBox* Frame_flow = nullptr;
    QLineEdit* Text_flow = nullptr;
    QGroupBox* Frame_temp = nullptr;
    QLineEdit* Text_temp = nullptr;
    QCheckBox* Check_flow_sim = nullptr;
    QCheckBox* Check_temp_sim = nullptr;
    QPushButton* Command_start = nullptr;
    QPushButton* Command_exit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using HandlerScope = WindowHandlerScope<SimulationWindow>;
    friend class WindowHandlerScope<SimulationWindow>;

    void BuildLayout();
    void Command_start_Click();
    void Command_exit_Click();
    void EditValue(int parameter, const QString& prompt, const QString& title, QLineEdit* box);
    void ShowSimulating(bool running);

    AppState& app;
    QTimer& refreshTimer;
    SimulationMeter meter;
    bool simulating = false;
    bool unloaded = false;
    bool exiting = false;
    int handlersRunning = 0; // handlers of this window suspended in a wait, or running
};
