// The technician reads and changes every meter setting here, with live values, alarms and access level.
// Calls UpdateCfgScreen, updateProcessVariables, updateAlarms, UpdatePasswordLevel, Display_gas_selection;
// the configuration page reads for them and hands each entry to its box as it is read.
//
// The live refresh runs every 750 ms. While the screen is open it owns the meter link (ConfigOwnsLink), so
// the main window stops polling.
//
// The window reads top-down across its files: layout, load, activation and closing here; the
// refresh procedures in ConfigurationScreenRefresh.cpp; the edits in ConfigurationScreenEdits.cpp; the
// lists in ConfigurationScreenLists.cpp; the gas selection in ConfigurationScreenGas.cpp; the
// configuration files in ConfigurationScreenFiles.cpp.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class AppState;
struct ConfigEditRow;
struct ConfigPageEntry;
class KfactorWindow;
class SerialBusWindow;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

class ConfigurationScreen : public QWidget {
    Q_OBJECT
public:
    // Loads the screen (reads the option word, fills the lists, starts the page timer). The first
    // show runs the full refresh. The screen closes itself (Exit or the close box) and deletes
    // itself once no handler of it is waiting for the meter.
    explicit ConfigurationScreen(AppState& app, QWidget* parent = nullptr);
    ~ConfigurationScreen() override;

    // Counts a handler of this screen while it runs: the screen is not closed beneath it. Every
    // click or timer handler that waits for the meter holds one.
    using HandlerScope = WindowHandlerScope<ConfigurationScreen>;
    friend class WindowHandlerScope<ConfigurationScreen>;
    // A handler of this screen (other than the page tick) is running or waiting.
    bool HandlerRunning() const { return handlersRunning > 0; }

    // Full refresh of every setting.
    void UpdateCfgScreen();
    // Live refresh.
    void updateProcessVariables();
    void updateAlarms();
    void UpdatePasswordLevel();
    // The four frequency output settings.
    void UpdateFreqValues();
    // Gas selection.
    void Display_gas_selection();
    void CheckGasMix();

    // The flashing "Please wait" over the screen, for long operations.
    void EnableWaitFlashMessage(int onTimeMs, int offTimeMs);
    void DisableWaitFlashMessage();

    // Timer handlers.
    void tmrPage_Timer();
    void tmrFlash_Timer();
    void tmrShutdown_Timer();

    // Buttons.
    void Command_reset_total_Click();
    void Command_reset_crc_Click();
    void Command_print_Click();
    void Command_exit_Click();
    // "Save / Restore Parameters" (ConfigurationScreenFiles.cpp).
    void Command_save_config_Click();
    void Command_recall_config_Click();

    // Screen state.
    bool FormLoading = false;
    bool ExitRequested = false;
    bool PageTickBusy = false;
    bool GasDisplayBusy = false;
    std::uint32_t AlarmWord = 0;
    std::uint32_t OptionBits = 0;
    QString ParameterList;
    int FlashOnTime = 0;
    int FlashOffTime = 0;

    // "Unit Select"
    QComboBox* Combo_flo_unit = nullptr;
    QComboBox* Combo_temp_unit = nullptr;
    QComboBox* Combo_press_unit = nullptr;
    // "Process Variables"
    QLineEdit* Text_flo_eng = nullptr;
    QLineEdit* Text_total = nullptr;
    QLineEdit* Text_vel = nullptr;
    QLineEdit* Text_temp = nullptr;
    QLineEdit* Text_csv = nullptr;
    QLineEdit* Text_elapsed = nullptr;
    // Outside the frames.
    QLineEdit* Text_main_version = nullptr;
    QLabel* lblPasswordLevel = nullptr;
    QLineEdit* Text_pswd = nullptr;
    QLineEdit* Text_ref_temp = nullptr;
    QLineEdit* Text_pressure = nullptr;
    QLineEdit* Text_alarm = nullptr;
    // "Meter Settings"
    QLineEdit* Text_pipe_id = nullptr;
    QLineEdit* Text_cutoff = nullptr;
    QLineEdit* Text_filter = nullptr;
    QLineEdit* Text_density = nullptr;
    QLineEdit* Text_serial_nb = nullptr;
    QLineEdit* Text_mb_sn = nullptr;
    QLineEdit* Text_bb_sn = nullptr;
    QLineEdit* Text_sns_sn = nullptr;
    QLineEdit* Text_kfact = nullptr;
    // " Alarm Limits"
    QLineEdit* Text_hiflolmt = nullptr;
    QLineEdit* Text_loflolmt = nullptr;
    QLineEdit* Text_hitmplmt = nullptr;
    QLineEdit* Text_lotmplmt = nullptr;
    // "Current Alarms"
    std::array<QLabel*, 6> lblAlarms{};
    // "4-20 mA Outputs"
    QComboBox* Combo_420_data_select = nullptr;
    QLineEdit* Text_20maFlo = nullptr;
    QLineEdit* Text_4maFlo = nullptr;
    QComboBox* Combo_namur = nullptr;
    // "Display"
    QComboBox* Combo_dsp1l1 = nullptr;
    QComboBox* Combo_dsp1l2 = nullptr;
    QComboBox* Combo_dsp2l1 = nullptr;
    QComboBox* Combo_dsp2l2 = nullptr;
    QComboBox* Combo_dsp_alt = nullptr;
    // Gas
    QGroupBox* Frame_gas = nullptr;
    QComboBox* Combo_gas_select = nullptr;
    QGroupBox* Frame_gas_mix = nullptr;
    std::array<QLineEdit*, 2> Text_mix_pct{};
    // "Frequency Output Configuration" and "Digital Output Select"
    QGroupBox* Frame_frequency = nullptr;
    QComboBox* cmbFrequencyOutput = nullptr;
    QLineEdit* Text_maxfreq = nullptr;
    QLineEdit* Text_maxflo = nullptr;
    QLineEdit* Text_pu = nullptr;
    QLineEdit* Text_up = nullptr;
    QGroupBox* Frame_output_select = nullptr;
    QComboBox* cmbOutputSelect = nullptr;
    // "Save / Restore Parameters"
    QGroupBox* frmLevel2Password = nullptr;
    QPushButton* Command_save_config = nullptr;
    QPushButton* Command_recall_config = nullptr;
    // Buttons.
    QPushButton* Command_reset_total = nullptr;
    QPushButton* Command_reset_crc = nullptr;
    QPushButton* Command_print = nullptr;
    QPushButton* Command_rs485 = nullptr;
    QPushButton* Command_kfactor = nullptr;
    QPushButton* Command_exit = nullptr;
    // Status.
    QLabel* lblParmProgress = nullptr;
    QLabel* lbl_wait_msg = nullptr;

    QTimer tmrPage;     // 750 ms: live values, alarms, access level
    QTimer tmrFlash;    // the wait message
    QTimer tmrShutdown; // 100 ms: closes the screen once no page tick runs

    // A setting box by its control name ("Text_cutoff"), as the edit table names it.
    QLineEdit* EditBox(const QString& controlName) const;
    // A box, list or label by its control name, as the page's entries name it; nothing for a name
    // that stands for no widget of its own ("OptionBits").
    QWidget* NamedWidget(const QString& controlName) const;

signals:
    // The first activation's full refresh has ended: the screen shows the meter's settings.
    void FirstRefreshDone();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout and load (ConfigurationScreen.cpp).
    void BuildLayout();
    void FillLists();
    void ConnectHandlers();
    void Form_Load();
    void Form_Activate();
    void FirstActivation();
    void ApplyOptionBits();
    template <typename Window> void OpenWindow(QPointer<Window>& window);
    bool AcceptsClick() const;

    // The boxes, lists and labels by their control names, as the page's entries and the edit table
    // name them; `then` is what an entry does beyond its box (ConfigurationScreenRefresh.cpp).
    struct NamedControl {
        QString name;
        QWidget* widget = nullptr;
        void (ConfigurationScreen::*then)(const ConfigPageEntry&) = nullptr;
    };
    void NameControls();
    const NamedControl* Control(const QString& name) const;
    QString ControlName(const QWidget* widget) const;
    std::function<void(const ConfigPageEntry&)> PageView();
    void ShowPageEntry(const ConfigPageEntry& entry);
    void ShowAlarms(const ConfigPageEntry& alarms);
    void ShowOutputSelect(const ConfigPageEntry& output);
    void ShowOptionBits(const ConfigPageEntry& word);

    // Edits (ConfigurationScreenEdits.cpp).
    void RunSettingEdit(const ConfigEditRow& row, QLineEdit* box);
    void EditClicked(QLineEdit* box);
    void Text_pipe_id_Click();
    bool MilliampCarriesTemperature() const;

    // Lists (ConfigurationScreenLists.cpp).
    void SelectPosition(QComboBox* list, int position);
    void UnitList_Click(QComboBox* list, int position);
    void DisplayLine_Click(QComboBox* list, int parameter, int position);
    void Combo_420_data_select_Click(int position);
    void Combo_namur_Click(int position);
    void cmbOutputSelect_Click(int position);
    void cmbOutputSelectApply(int position);
    void cmbFrequencyOutput_Click(int position);
    void cmbFrequencyOutputApply(int position);
    void ShowListPosition(QComboBox* list, int position);
    void EnableUnitLists(bool enabled);

    // Gas (ConfigurationScreenGas.cpp).
    void ShowGas(const ConfigPageEntry& gas);
    void ShowGasMixCheck(const ConfigPageEntry& gasLimit);
    void Combo_gas_select_Click(int position);
    void Text_mix_pct_Click(int box);

    AppState& app;
    std::vector<NamedControl> namedControls;
    QPointer<SerialBusWindow> busWindow;
    QPointer<KfactorWindow> kfactorWindow;
    int handlersRunning = 0;
    bool firstActivationStarted = false;
    bool unloaded = false; // the closing handshake is done; deleted
};

// Prints a picture of the window, scaled to the page, on the printer. False when the printer
// could not be started.
bool PrintWindowImage(QWidget& window, QPrinter& printer);
