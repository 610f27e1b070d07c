// The technician confirms the COM port of the meter, which the chooser has probed and preselected.
// Calls FindMeterPort, then opens the port with the link's line settings.
#pragma once

#include "core/app/PortProbe.h"

#include <QDialog>

class AppState;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QPushButton;
class SerialPort;

class PortChooser : public QDialog {
    Q_OBJECT
public:
    explicit PortChooser(AppState& app, QWidget* parent = nullptr);
    ~PortChooser() override;

    // Shows the chooser, probes and preselects; returns with the chooser visible.
    void Load();

    // The port where a meter answered the probe, or 0 when none did.
    int FindMeterPort(int preferredPort);

    // How the chooser was left.
    bool PortOpened() const { return portOpened; }
    bool ExitChosen() const { return exitChosen; }
    // The load has finished probing and the technician can choose.
    bool Ready() const { return ready; }

    // The list position: 0 "NONE", n "COMn", -1 no selection.
    int SelectedPosition() const;
    void SelectPosition(int position);
    QComboBox* PortList() const { return Combo_port; }
    QCheckBox* ChecksumBox() const { return Check_checksum; }
    QPushButton* OkButton() const { return Command_ok; }
    QPushButton* ExitButton() const { return Command_exit; }

    static constexpr int LastProbedPort = ::LastProbedPort;

private:
    void OnOk();
    void OnExit();
    bool OpenMainPort(int position);
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

    AppState& app;
    SerialPort* probePort;
    QComboBox* Combo_port;
    QCheckBox* Check_checksum;
    QPushButton* Command_ok;
    QPushButton* Command_exit;
    bool portOpened = false;
    bool exitChosen = false;
    bool ready = false;
};
