/*
 * Builds the meter's configuration screen, keeps its values fresh and takes it down in an orderly
 * way. The first showing queues a full refresh, which claims the link to the meter; after that a
 * timer refreshes the live values. Exit is a handshake between two timers: the page timer ends
 * itself after a last tick, and the shutdown timer waits for that and for running handlers, then
 * gives the link back and closes the screen. Exchanges with the meter can let other events in, so
 * flags and a handler count keep refreshes, clicks and the shutdown from cutting into one another.
 */
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/widgets/BusyPointer.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/AppInfo.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"
#include "ui/configuration/SerialBusWindow.h"
#include "ui/kfactor/KfactorWindow.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace {

constexpr int PageIntervalMs = 750;
// Shorter than the page interval, so the screen closes soon after the last page tick is done.
constexpr int ShutdownIntervalMs = 100;
constexpr int FlashIntervalMs = 1000;

QLabel* Caption(const QString& text, QWidget* parent, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

QLineEdit* Box(QWidget* parent, const QRect& place) {
    auto* box = new QLineEdit(parent);
    // The technician does not type into these boxes: a click on one that eventFilter watches leads
    // to EditClicked.
    box->setReadOnly(true);
    box->setGeometry(place);
    return box;
}

QComboBox* List(QWidget* parent, const QRect& place) {
    auto* list = new QComboBox(parent);
    list->setGeometry(place);
    return list;
}

QGroupBox* Frame(const QString& caption, QWidget* parent, const QRect& place) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(place);
    return frame;
}

// A caption and its box on one row of a frame; rows are 420 twips apart from 300 down.
QLineEdit* Row(QWidget* frame, const QString& caption, int row, int captionWidth, int boxWidth) {
    // Row 8 of the meter settings starts at 300 + 8 * 420 = 3660, and its box, 345 high, ends at
    // 4005, inside the frame's 4200. The caption sits 30 lower to line up with the text in the
    // box.
    const int top = 300 + row * 420;
    Caption(caption, frame, TwipsRect(120, top + 30, captionWidth, 315));
    return Box(frame, TwipsRect(120 + captionWidth, top, boxWidth, 345));
}

} // namespace

// The order matters: Form_Load fills the lists before ConnectHandlers runs, so the index changes
// that filling causes do not reach the handlers as if the technician had chosen something.
ConfigurationScreen::ConfigurationScreen(AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Window), app(app) {
    BuildLayout();
    NameControls();
    Form_Load();
    ConnectHandlers();
}

// After a normal exit unloaded is set and the link was given back earlier. Deletion comes later,
// through the event loop, and clearing the flag again then could take the link from a screen
// opened in the meantime.
ConfigurationScreen::~ConfigurationScreen() {
    // Deleted without the closing handshake (the program ending): the main window polls again.
    if (!unloaded && firstActivationStarted)
        app.run.ConfigOwnsLink = false;
}

void ConfigurationScreen::BuildLayout() {
    // The window cannot be resized. At 1440 twips to the inch it measures about 11.1 by 7.25
    // inches, and the places below are laid out for exactly this size.
    setFixedSize(TwipsToPixels(15960), TwipsToPixels(10440));

    // Left column: units, live values, alarms, version and password.
    QGroupBox* units = Frame(QStringLiteral("Unit Select"), this, TwipsRect(120, 120, 4800, 1560));
    Combo_flo_unit = List(units, TwipsRect(240, 300, 4320, 345));
    Combo_temp_unit = List(units, TwipsRect(240, 720, 4320, 345));
    Combo_press_unit = List(units, TwipsRect(240, 1140, 4320, 345));

    QGroupBox* process = Frame(QStringLiteral("Process Variables"), this, TwipsRect(120, 1800, 4800, 2880));
    Text_flo_eng = Row(process, QStringLiteral("Flow:"), 0, 1560, 2880);
    Text_total = Row(process, QStringLiteral("Total:"), 1, 1560, 2880);
    Text_vel = Row(process, QStringLiteral("Massflow:"), 2, 1560, 2880);
    Text_temp = Row(process, QStringLiteral("Temperature:"), 3, 1560, 2880);
    Text_csv = Row(process, QStringLiteral("CSV:"), 4, 1560, 2880);
    Text_elapsed = Row(process, QStringLiteral("Elapsed Time:"), 5, 1560, 2880);

    QGroupBox* alarms = Frame(QStringLiteral("Current Alarms"), this, TwipsRect(120, 4800, 4800, 2280));
    // The number of lines follows the size of the array; the third one starts at 330 + 2 * 300 =
    // 930.
    for (std::size_t line = 0; line < lblAlarms.size(); ++line)
        lblAlarms[line] = Caption({}, alarms, TwipsRect(240, 330 + static_cast<int>(line) * 300, 4440, 285));

    Text_alarm = Box(this, TwipsRect(120, 7200, 4800, 345));
    Text_main_version = Box(this, TwipsRect(120, 7680, 4800, 345));
    lblPasswordLevel = Caption(QStringLiteral("Password Level: "), this, TwipsRect(120, 8160, 4800, 315));
    Caption(QStringLiteral("Password:"), this, TwipsRect(120, 8640, 1080, 315));
    Text_pswd = Box(this, TwipsRect(1200, 8610, 2160, 345));
    lblParmProgress =
        Caption(QStringLiteral("Downloading parm 1 ...."), this, TwipsRect(120, 9120, 4800, 315));
    lblParmProgress->hide();

    // Middle column: meter settings, reference values, alarm limits, 4-20 mA outputs.
    QGroupBox* settings = Frame(QStringLiteral("Meter Settings"), this, TwipsRect(5040, 120, 5040, 4200));
    Text_pipe_id = Row(settings, QStringLiteral("Pipe ID:"), 0, 1440, 3240);
    Text_cutoff = Row(settings, QStringLiteral("Cutoff:"), 1, 1440, 3240);
    Text_filter = Row(settings, QStringLiteral("Filter:"), 2, 1440, 3240);
    Text_density = Row(settings, QStringLiteral("Density:"), 3, 1440, 3240);
    Text_serial_nb = Row(settings, QStringLiteral("Serial Nb.:"), 4, 1440, 3240);
    Text_mb_sn = Row(settings, QStringLiteral("main sn.:"), 5, 1440, 3240);
    Text_bb_sn = Row(settings, QStringLiteral(" bridge sn.:"), 6, 1440, 3240);
    Text_sns_sn = Row(settings, QStringLiteral("Sensor sn.:"), 7, 1440, 3240);
    Text_kfact = Row(settings, QStringLiteral("Kfact:"), 8, 1440, 3240);

    Caption(QStringLiteral("Ref.Temp:"), this, TwipsRect(5160, 4470, 1440, 315));
    Text_ref_temp = Box(this, TwipsRect(6660, 4440, 3240, 345));
    Caption(QStringLiteral("Ref.Pressure:"), this, TwipsRect(5160, 4950, 1440, 315));
    Text_pressure = Box(this, TwipsRect(6660, 4920, 3240, 345));

    QGroupBox* limits = Frame(QStringLiteral(" Alarm Limits"), this, TwipsRect(5040, 5400, 5040, 2100));
    Text_hiflolmt = Row(limits, QStringLiteral("High Flow Limit:"), 0, 1800, 2880);
    Text_loflolmt = Row(limits, QStringLiteral("Low Flow Limit:"), 1, 1800, 2880);
    Text_hitmplmt = Row(limits, QStringLiteral("High Temp Limit:"), 2, 1800, 2880);
    Text_lotmplmt = Row(limits, QStringLiteral("Low Temp Limit:"), 3, 1800, 2880);

    QGroupBox* outputs = Frame(QStringLiteral("4-20 mA Outputs"), this, TwipsRect(5040, 7620, 5040, 2100));
    Combo_420_data_select = List(outputs, TwipsRect(120, 300, 2280, 345));
    QGroupBox* faultAction = Frame(QStringLiteral("Fault Action"), outputs, TwipsRect(2520, 120, 2400, 780));
    Combo_namur = List(faultAction, TwipsRect(120, 300, 2160, 345));
    Caption(QStringLiteral("20 mA"), outputs, TwipsRect(120, 1080, 840, 315));
    Text_20maFlo = Box(outputs, TwipsRect(960, 1050, 3960, 345));
    Caption(QStringLiteral("4 mA"), outputs, TwipsRect(120, 1530, 840, 315));
    Text_4maFlo = Box(outputs, TwipsRect(960, 1500, 3960, 345));

    // Right column: display lines, gas, frequency and digital outputs, configuration files.
    QGroupBox* display = Frame(QStringLiteral("Display"), this, TwipsRect(10200, 120, 5520, 1560));
    Combo_dsp1l1 = List(display, TwipsRect(120, 300, 2520, 345));
    Combo_dsp1l2 = List(display, TwipsRect(120, 720, 2520, 345));
    Combo_dsp2l1 = List(display, TwipsRect(2760, 300, 2640, 345));
    Combo_dsp2l2 = List(display, TwipsRect(2760, 720, 2640, 345));
    Combo_dsp_alt = List(display, TwipsRect(120, 1140, 2520, 345));

    Frame_gas = Frame(CurrentBrandProfile().GasFrameCaption, this, TwipsRect(10200, 1800, 5520, 1800));
    Combo_gas_select = List(Frame_gas, TwipsRect(120, 300, 2640, 345));
    // The list's own text carries the mix total; the technician only picks entries.
    Combo_gas_select->setEditable(true);
    // Being editable lets the list show text that is not one of its entries. Read-only keeps
    // typing out, and NoInsert keeps such text from becoming an entry.
    Combo_gas_select->lineEdit()->setReadOnly(true);
    Combo_gas_select->setInsertPolicy(QComboBox::NoInsert);
    Frame_gas_mix = Frame(QStringLiteral("Gas in percent"), Frame_gas, TwipsRect(2880, 180, 2520, 1500));
    Caption(QStringLiteral("Ch4"), Frame_gas_mix, TwipsRect(120, 390, 600, 315));
    Text_mix_pct[0] = Box(Frame_gas_mix, TwipsRect(720, 360, 1680, 345));
    Caption(QStringLiteral("Co2"), Frame_gas_mix, TwipsRect(120, 870, 600, 315));
    Text_mix_pct[1] = Box(Frame_gas_mix, TwipsRect(720, 840, 1680, 345));
    Frame_gas_mix->hide();

    Frame_frequency =
        Frame(QStringLiteral("Frequency Output Configuration"), this, TwipsRect(10200, 3720, 5520, 2520));
    cmbFrequencyOutput = List(Frame_frequency, TwipsRect(120, 300, 5280, 345));
    Text_maxfreq = Box(Frame_frequency, TwipsRect(120, 780, 5280, 345));
    Text_maxflo = Box(Frame_frequency, TwipsRect(120, 1200, 5280, 345));
    Text_pu = Box(Frame_frequency, TwipsRect(120, 1620, 5280, 345));
    Text_up = Box(Frame_frequency, TwipsRect(120, 2040, 5280, 345));

    Frame_output_select =
        Frame(QStringLiteral("Digital Output Select"), this, TwipsRect(10200, 6360, 5520, 780));
    cmbOutputSelect = List(Frame_output_select, TwipsRect(120, 300, 5280, 345));

    frmLevel2Password =
        Frame(QStringLiteral("Save / Restore Parameters"), this, TwipsRect(10200, 7260, 5520, 1140));
    Command_save_config = new QPushButton(QStringLiteral("Save Config to File"), frmLevel2Password);
    Command_save_config->setGeometry(TwipsRect(120, 330, 2580, 600));
    Command_recall_config = new QPushButton(QStringLiteral("Recall Config from file"), frmLevel2Password);
    Command_recall_config->setGeometry(TwipsRect(2820, 330, 2580, 600));
    // Only the holder of the save/restore code sees it (first activation).
    frmLevel2Password->hide();

    // Captions and members are matched by position alone: a caption moved in this list needs the
    // assignments after the loop moved with it.
    const QStringList captions{QStringLiteral("Reset Total"),   QStringLiteral("Reset CRC"),
                               QStringLiteral("Print Form"),    QStringLiteral("Serial COM Settings"),
                               QStringLiteral("Kfactor Table"), QStringLiteral("Exit")};
    std::array<QPushButton*, 6> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = new QPushButton(captions[static_cast<qsizetype>(i)], this);
        // Buttons are 2640 apart and 2520 wide, which leaves gaps of 120. The last one starts at
        // 120 + 5 * 2640 = 13320 and ends at 15840, as far from the right edge as the first is
        // from the left.
        buttons[i]->setGeometry(TwipsRect(120 + static_cast<int>(i) * 2640, 9840, 2520, 480));
    }
    Command_reset_total = buttons[0];
    Command_reset_crc = buttons[1];
    Command_print = buttons[2];
    Command_rs485 = buttons[3];
    Command_kfactor = buttons[4];
    Command_exit = buttons[5];
    Command_kfactor->hide(); // service mode only (activation)

    lbl_wait_msg = new QLabel(QStringLiteral("Please wait"), this);
    lbl_wait_msg->setGeometry(TwipsRect(3960, 3600, 7920, 2400));
    lbl_wait_msg->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own by default; without the fill the controls beneath
    // would show through the message.
    lbl_wait_msg->setAutoFillBackground(true);
    QPalette white = lbl_wait_msg->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    lbl_wait_msg->setPalette(white);
    QFont large = lbl_wait_msg->font();
    large.setPointSize(28);
    large.setBold(true);
    lbl_wait_msg->setFont(large);
    lbl_wait_msg->hide();

    // The setting boxes show the meter's read-back; a click asks for a new value.
    for (QLineEdit* box :
         {Text_pipe_id, Text_cutoff, Text_filter, Text_kfact, Text_hiflolmt, Text_loflolmt, Text_hitmplmt,
          Text_lotmplmt, Text_20maFlo, Text_4maFlo, Text_pressure, Text_ref_temp, Text_pswd, Text_maxflo,
          Text_maxfreq, Text_pu, Text_up, Text_mix_pct[0], Text_mix_pct[1]}) {
        box->setCursor(Qt::PointingHandCursor);
        // Sends the box's events through eventFilter first. Boxes left out of this list, such as
        // Text_flo_eng and Text_total, only display.
        box->installEventFilter(this);
    }

    // Done last, when the controls are in place, so that a display smaller than the fixed size can
    // scroll over all of them.
    ScrollPage(*this, size());
}

void ConfigurationScreen::ConnectHandlers() {
    using Self = ConfigurationScreen;
    // This signal also comes when code sets the index, not only when the technician picks an
    // entry, so setting a list from a read-back runs its handler unless the list's signals are
    // blocked.
    connect(Combo_flo_unit, &QComboBox::currentIndexChanged, this,
            [this](int position) { UnitList_Click(Combo_flo_unit, position); });
    connect(Combo_temp_unit, &QComboBox::currentIndexChanged, this,
            [this](int position) { UnitList_Click(Combo_temp_unit, position); });
    connect(Combo_press_unit, &QComboBox::currentIndexChanged, this,
            [this](int position) { UnitList_Click(Combo_press_unit, position); });
    const std::array<QComboBox*, 5> lines{Combo_dsp1l1, Combo_dsp1l2, Combo_dsp2l1, Combo_dsp2l2,
                                          Combo_dsp_alt};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QComboBox* list = lines[i];
        // The parameter number follows from the place in the array: Combo_dsp1l1 gets 52 and
        // Combo_dsp_alt, at position 4, gets 56. Reordering the array would send a choice to the
        // wrong parameter.
        const int parameter = 52 + static_cast<int>(i);
        connect(list, &QComboBox::currentIndexChanged, this,
                [this, list, parameter](int position) { DisplayLine_Click(list, parameter, position); });
    }
    connect(Combo_420_data_select, &QComboBox::currentIndexChanged, this, &Self::Combo_420_data_select_Click);
    connect(Combo_namur, &QComboBox::currentIndexChanged, this, &Self::Combo_namur_Click);
    connect(cmbOutputSelect, &QComboBox::currentIndexChanged, this, &Self::cmbOutputSelect_Click);
    connect(cmbFrequencyOutput, &QComboBox::currentIndexChanged, this, &Self::cmbFrequencyOutput_Click);
    connect(Combo_gas_select, &QComboBox::currentIndexChanged, this, &Self::Combo_gas_select_Click);

    connect(Command_reset_total, &QPushButton::clicked, this, &Self::Command_reset_total_Click);
    connect(Command_reset_crc, &QPushButton::clicked, this, &Self::Command_reset_crc_Click);
    connect(Command_print, &QPushButton::clicked, this, &Self::Command_print_Click);
    connect(Command_exit, &QPushButton::clicked, this, &Self::Command_exit_Click);
    connect(Command_save_config, &QPushButton::clicked, this, &Self::Command_save_config_Click);
    connect(Command_recall_config, &QPushButton::clicked, this, &Self::Command_recall_config_Click);
    connect(Command_rs485, &QPushButton::clicked, this, [this] { OpenWindow(busWindow); });
    connect(Command_kfactor, &QPushButton::clicked, this, [this] { OpenWindow(kfactorWindow); });

    connect(&tmrPage, &QTimer::timeout, this, &Self::tmrPage_Timer);
    connect(&tmrFlash, &QTimer::timeout, this, &Self::tmrFlash_Timer);
    connect(&tmrShutdown, &QTimer::timeout, this, &Self::tmrShutdown_Timer);
}

// The serial bus and K-factor windows open beside this one, without blocking it; a second click
// brings the open one to the front. They close themselves once their own handlers are done; one
// closed while a handler still waits for the meter is on its way out, and a fresh one opens.
template <typename Window> void ConfigurationScreen::OpenWindow(QPointer<Window>& window) {
    // Only a requested exit refuses the click. A handler waiting for the meter does not, unlike
    // with the buttons that ask AcceptsClick.
    if (ExitRequested)
        return;
    if (window == nullptr || window->Unloaded())
        window = new Window(app);
    window->show();
    window->raise();
    window->activateWindow();
}

void ConfigurationScreen::Form_Load() {
    setWindowTitle(VersionCaption(CurrentBrandProfile().ConfigurationCaption));
    // Stays set until FirstActivation is through. Until then the page ticks skip their refresh.
    FormLoading = true;

    ReadConfigOptionWord(app, PageView());

    FlashOnTime = FlashIntervalMs;
    FlashOffTime = FlashIntervalMs;
    tmrFlash.setInterval(FlashIntervalMs);
    lbl_wait_msg->hide();
    tmrShutdown.stop();
    tmrShutdown.setInterval(ShutdownIntervalMs);
    ExitRequested = false;
    // Started even though the first refresh is still to come. Those early ticks read nothing, but
    // Exit needs them, because the timer is stopped from within its own tick.
    tmrPage.start(PageIntervalMs);

    FillLists();
}

void ConfigurationScreen::ApplyOptionBits() {
    // The rule for what the option bits allow is kept apart from the widgets. The two output
    // frames share one answer, while the serial button has its own.
    const OptionVisibility shown = VisibilityForOptionBits(OptionBits);
    Frame_frequency->setVisible(shown.outputFrames);
    Frame_output_select->setVisible(shown.outputFrames);
    Command_rs485->setVisible(shown.serialButton);
}

void ConfigurationScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Activate();
    // A show event also comes when a minimized window is restored, so the flag limits the full
    // refresh to the first one. The destructor uses the same flag to know whether the link may
    // have been claimed.
    if (!firstActivationStarted) {
        firstActivationStarted = true;
        // Once show() has returned: the full refresh waits for the meter for a second or more.
        QTimer::singleShot(0, this, &ConfigurationScreen::FirstActivation);
    }
}

void ConfigurationScreen::changeEvent(QEvent* event) {
    // Qt sends this event for losing the activation as well as for gaining it; the second test
    // leaves only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

// Every activation: the service-only button follows the service mode.
void ConfigurationScreen::Form_Activate() {
    Command_kfactor->setVisible(app.run.ServiceMode);
}

void ConfigurationScreen::FirstActivation() {
    // Exit can be pressed between showing the window and this queued call. Then the link is not
    // claimed and no reading starts, and clearing the flag ends the loading state.
    if (ExitRequested) {
        FormLoading = false;
        return;
    }
    HandlerScope scope(*this);
    BusyPointer busy;
    // Claimed before the first exchange, so that the main window's polling keeps off the link
    // while this screen reads.
    app.run.ConfigOwnsLink = true;

    // The two access codes give this screen its own meaning; a code the installation lacks never matches.
    const InstallationSettings& installation = *app.platform.installation;
    const QString entered = app.run.EnteredPassword;
    const auto enteredIs = [&](const QString& key) {
        const std::optional<QString> code = installation.Value(key);
        // The installation must have the code, something must have been entered, and the two must
        // be equal. An empty entry therefore matches nothing, even where the stored code is empty.
        return code.has_value() && !entered.isEmpty() && entered == *code;
    };
    // The frame was hidden when the screen was built and appears only here, for a matching entry.
    frmLevel2Password->setVisible(enteredIs(InstallationKey::SaveRestoreCode));
    // Any entry other than the level 1 code shows as level 2, and so does no entry.
    lblPasswordLevel->setText(QStringLiteral("Password Level: ") + (enteredIs(InstallationKey::Level1Code)
                                                                        ? QStringLiteral("1")
                                                                        : QStringLiteral("2")));

    updateProcessVariables();
    updateAlarms();
    UpdateCfgScreen();

    setWindowTitle(VersionCaption(QStringLiteral("NorixView Version")));
    ParameterList = ConfigurationParameterList();
    // The mode is the screen's own choice, never read from the meter.
    cmbFrequencyOutput->setCurrentIndex(0);
    // Cleared only after the full refresh. Page ticks that arrive while it waits for the meter
    // find the flag set and start no exchanges of their own.
    FormLoading = false;
    emit FirstRefreshDone();
}

void ConfigurationScreen::tmrPage_Timer() {
    // A slow or silent meter makes a tick outlast the interval: the next one waits its turn.
    if (PageTickBusy)
        return;
    // Needed because the refresh can let the event loop run while it waits, and the timer may then
    // fire inside its own handler.
    PageTickBusy = true;
    if (!FormLoading) {
        updateProcessVariables();
        updateAlarms();
        UpdatePasswordLevel();
    }
    // Looked at after the refresh and also while loading, so Exit works in both cases. A stopped
    // timer thus tells tmrShutdown_Timer that no further refresh will begin.
    if (ExitRequested)
        tmrPage.stop();
    // Comes last: the shutdown also waits for this flag, since a stopped timer alone does not
    // prove that the tick has returned.
    PageTickBusy = false;
}

void ConfigurationScreen::EnableWaitFlashMessage(int onTimeMs, int offTimeMs) {
    // Shown before the timer starts, so the message stands at once and not only after the first
    // tick. Raising it puts it over the frames it covers.
    lbl_wait_msg->show();
    lbl_wait_msg->raise();
    FlashOnTime = onTimeMs;
    FlashOffTime = offTimeMs;
    tmrFlash.start();
}

void ConfigurationScreen::DisableWaitFlashMessage() {
    tmrFlash.stop();
    lbl_wait_msg->hide();
    // Puts the standard text back, so that wording set for one wait does not turn up in the next.
    lbl_wait_msg->setText(QStringLiteral("Please Wait..."));
}

void ConfigurationScreen::tmrFlash_Timer() {
    // Asks for the label's own state. isVisible would also be false while the window around it is
    // not shown, and the phases would then lose their turn.
    if (!lbl_wait_msg->isHidden()) {
        lbl_wait_msg->hide();
        // Each phase sets the length of the next. With times of 800 and 200 ms the message stands
        // for 800 ms, is gone for 200 ms and comes back.
        tmrFlash.setInterval(FlashOffTime);
    } else {
        lbl_wait_msg->show();
        lbl_wait_msg->raise();
        tmrFlash.setInterval(FlashOnTime);
    }
}

void ConfigurationScreen::Command_print_Click() {
    if (!AcceptsClick())
        return;
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) {
        app.Ask().MsgBox(QStringLiteral("No printer is installed: the screen cannot be printed."),
                         MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    // The whole screen, also the part a small display scrolls out of sight.
    if (!PrintWindowImage(WindowPage(*this), printer))
        app.Ask().MsgBox(QStringLiteral("The printer did not start: the screen was not printed."),
                         MsgButtons::Ok, MsgIcon::Warning, {}, printerInfo.printerName());
}

bool PrintWindowImage(QWidget& window, QPrinter& printer) {
    QPixmap picture = window.grab();
    // On a display scaled to 150 % a widget 1000 wide gives a picture of 1500 pixels, which would
    // be drawn only 1000 wide. With a ratio of 1, the drawn size and picture.rect() count the same
    // pixels.
    picture.setDevicePixelRatio(1);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    QSize size = picture.size();
    // Fits the picture into the page without distorting it: 1000 by 500 on a page of 4000 by 6000
    // becomes 4000 by 2000, and the rest of the sheet stays empty.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // The viewport is the area on the paper and the window the picture's own pixels. The painter
    // scales between them, so the picture can be drawn at 0, 0 in its own size.
    painter.setWindow(picture.rect());
    painter.drawPixmap(0, 0, picture);
    // A print job that fails to finish is reported to the caller in the same way as one that never
    // started.
    return painter.end();
}

// Exit waits for the page timer: it stops itself at its next tick, after that tick's refresh.
void ConfigurationScreen::Command_exit_Click() {
    // A second press, or the close box after Exit, must not restart the shutdown timer.
    if (ExitRequested)
        return;
    // From here AcceptsClick and OpenWindow refuse, so no new work starts while the running work
    // drains away.
    ExitRequested = true;
    tmrShutdown.start(ShutdownIntervalMs);
}

void ConfigurationScreen::tmrShutdown_Timer() {
    // Three things can still be under way: a page tick to come, a tick that has not returned, and
    // another handler waiting for the meter. Going on too early could delete the screen beneath a
    // suspended handler.
    if (tmrPage.isActive() || PageTickBusy || handlersRunning > 0)
        return;
    tmrShutdown.stop();
    // Given back only now, when none of this screen's exchanges is waiting for a reply any more.
    app.run.ConfigOwnsLink = false;
    // Has to come before close() below: closeEvent accepts the event only when this is set, and
    // would otherwise ignore it and leave the screen open.
    unloaded = true;
    // The windows opened from here go with it.
    if (busWindow != nullptr)
        busWindow->close();
    if (kfactorWindow != nullptr)
        kfactorWindow->close();
    close();
    // Left to the event loop, because this runs in the handler of a timer that belongs to the
    // screen.
    deleteLater();
}

void ConfigurationScreen::closeEvent(QCloseEvent* event) {
    if (unloaded) {
        event->accept();
        return;
    }
    // The close box goes through the same handshake, so the main window always gets the link back.
    event->ignore();
    Command_exit_Click();
}

// A click while another handler of this screen waits for the meter, or once Exit was pressed, is
// ignored: its exchanges would take over the waiting one's reply.
bool ConfigurationScreen::AcceptsClick() const {
    return !ExitRequested && handlersRunning == 0;
}

bool ConfigurationScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // A filter sees the event ahead of the box itself, so a disabled box has to be left out
        // here explicitly.
        if (box != nullptr && box->isEnabled())
            EditClicked(box);
    }
    // The click still goes on to the box, which handles it as usual once EditClicked has returned.
    return QWidget::eventFilter(watched, event);
}
