// The technician sets the meter's field bus here: type, baud rate, parity, address and the BACnet fields.
// Calls ReadBusSetting to load and SetBusSetting for each change, then shows the meter's read-back.
//
// Opens without blocking the configuration screen; loads from the meter once it is first shown.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include <QWidget>

class AppState;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;

class SerialBusWindow : public QWidget {
    Q_OBJECT
public:
    explicit SerialBusWindow(AppState& app, QWidget* parent = nullptr);
    ~SerialBusWindow() override;

    // Reads the bus settings from the meter and shows the boxes of its bus type. Runs once, at the
    // first show; calling it earlier runs it then.
    void Load();
    bool Loaded() const { return loaded; }
    // Closed; deleted once its last handler has returned.
    bool Unloaded() const { return unloaded; }

    int BusMode = 0;

    QGroupBox* Frame_bus_type = nullptr;
    QComboBox* Combo_bus_type = nullptr;
    QGroupBox* Frame_baud = nullptr;
    QComboBox* Combo_baud = nullptr;
    QGroupBox* Frame_parity = nullptr;
    QComboBox* Combo_parity = nullptr;
    QGroupBox* Frame_ID = nullptr;
    QLineEdit* Text_ID = nullptr;
    QGroupBox* Frame_max_master = nullptr;
    QLineEdit* Text_bacnet_max_master = nullptr;
    QGroupBox* Frame_bacnet_id = nullptr;
    QLineEdit* Text_bacnet_id = nullptr;
    QGroupBox* Frame_bacnet_name = nullptr;
    QLineEdit* Text_bacnet_name = nullptr;
    QPushButton* Command_exit = nullptr;
    // The loading guard: runs for the window's first second; the list handlers do nothing meanwhile.
    QTimer* Timer_load_guard = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using HandlerScope = WindowHandlerScope<SerialBusWindow>;
    friend class WindowHandlerScope<SerialBusWindow>;

    void BuildLayout();

    void Combo_bus_type_Change(int index);
    void Combo_baud_Change(int index);
    void Combo_parity_Change(int index);
    void Text_ID_Click();
    void EditBox(int parameter, const QString& prompt, const QString& title, QLineEdit* box, bool asText);

    void ShowBusType(int busMode);
    void FillBaudList();
    void SelectBaudCode(long long code);
    void SelectParityCode(long long code);
    void ApplyVisibility(int busMode);
    bool ReadAddress(HandlerScope& scope);
    bool Read(int parameter, QString& reply);

    AppState& app;
    bool loadStarted = false;
    bool loaded = false;
    bool unloaded = false;
    int handlersRunning = 0;
};
