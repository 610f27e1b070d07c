/*
 * Lets the technician confirm the meter's COM port and opens it as the state's main port. Load
 * shows the window, probes with a separate port object and preselects the port found; OK then
 * opens the main port and stores the choice. The outcome is left in portOpened and exitChosen, and
 * a window hidden with neither set was discarded. List positions double as port numbers
 * throughout.
 */
#include "ui/dialogs/PortChooser.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/PortProbe.h"
#include "core/platform/AppInfo.h"
#include "core/platform/EventWait.h"
#include "core/platform/Prompts.h"
#include "core/platform/SerialPort.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/widgets/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
const QString CommSection = QStringLiteral("Comm Settings");
const QString PortKey = QStringLiteral("USBPort");
const QString ChecksumKey = QStringLiteral("checksum_disabled");
const QString MeterLineSettings = QStringLiteral("115200,n,8,1");
} // namespace

PortChooser::PortChooser(AppState& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      app(app), probePort(new SerialPort(*app.platform.ports, this)) {
    setFixedSize(TwipsToPixels(4425), TwipsToPixels(2130));

    auto* label = new QLabel(QStringLiteral("Select COM Port:"), this);
    label->setGeometry(TwipsRect(240, 240, 2055, 255));

    Combo_port = new QComboBox(this);
    Combo_port->setEditable(false);
    Combo_port->addItem(QStringLiteral("NONE"));
    // "NONE" takes position 0, so "COM7" sits at position 7. An entry inserted before or between
    // these would shift the port numbers.
    for (int n = 1; n <= 100; ++n)
        Combo_port->addItem(QStringLiteral("COM%1").arg(n));
    Combo_port->setMaxVisibleItems(12);
    Combo_port->setGeometry(TwipsRect(240, 540, 2055, 375));

    Check_checksum = new QCheckBox(QStringLiteral("USB checksum disabled"), this);
    Check_checksum->setGeometry(TwipsRect(240, 1200, 2655, 315));

    Command_ok = new QPushButton(QStringLiteral("OK"), this);
    Command_ok->setDefault(true);
    Command_ok->setGeometry(TwipsRect(2880, 480, 1215, 435));
    Command_exit = new QPushButton(QStringLiteral("Exit"), this);
    Command_exit->setGeometry(TwipsRect(2880, 1080, 1215, 435));

    connect(Command_ok, &QPushButton::clicked, this, &PortChooser::OnOk);
    connect(Command_exit, &QPushButton::clicked, this, &PortChooser::OnExit);
}

PortChooser::~PortChooser() = default;

void PortChooser::Load() {
    setWindowTitle(VersionCaption(CurrentBrandProfile().PortChooserCaption));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Shown before the probe, so the window is already up while ports are tried; ready turns true
    // only after the probe and the checksum box are done.
    show();

    const int preferred = static_cast<int>(
        RoundHalfEven(ValueOfText(app.Settings().GetSetting(CommSection, PortKey, QStringLiteral("1")))));
    // A probe without an answer gives 0 and selects "NONE", which OnOk refuses.
    SelectPosition(FindMeterPort(preferred));

    const QString checksumOff = app.Settings().GetSetting(CommSection, ChecksumKey, QStringLiteral("0"));
    Check_checksum->setChecked(RoundHalfEven(ValueOfText(checksumOff)) != 0);
    ready = true;
}

int PortChooser::FindMeterPort(int preferredPort) {
    // The member hides the free function of the same name, so the leading :: is needed to reach
    // it.
    return ::FindMeterPort(app, *probePort, preferredPort);
}

int PortChooser::SelectedPosition() const {
    return Combo_port->currentIndex();
}

void PortChooser::SelectPosition(int position) {
    // With 101 entries, 0 to 100 are valid; 101 or a negative number clears the selection.
    Combo_port->setCurrentIndex(position >= 0 && position < Combo_port->count() ? position : -1);
}

bool PortChooser::OpenMainPort(int position) {
    SerialPort& port = app.MainPort();
    port.SetSettings(MeterLineSettings);
    port.SetPortNumber(position);
    // The settings are stored only after this open succeeds, so a port that cannot be opened does
    // not replace the remembered one. The checksum choice also reaches the link only here, not
    // when the box is ticked.
    if (!port.Open())
        return false;
    app.Settings().SaveSetting(CommSection, PortKey, QString::number(position));
    app.link.ChecksumDisabled = Check_checksum->isChecked();
    app.Settings().SaveSetting(CommSection, ChecksumKey,
                               Check_checksum->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    port.Close();
    port.SetSettings(MeterLineSettings);
    port.SetPortNumber(position);
    if (!port.Open())
        return false;
    port.SetHandshakingOff();
    port.SetRtsOff();
    return true;
}

void PortChooser::OnOk() {
    const int position = SelectedPosition();
    // Positions -1 and 0 are refused before the main port is touched, so LastError is asked only
    // after a real attempt. The window stays open for another choice.
    if (position <= 0 || !OpenMainPort(position)) {
        const QString detail = position > 0 ? app.MainPort().LastError() : QString();
        app.Ask().MsgBox(QStringLiteral("Invalid Port !"), MsgButtons::Ok, MsgIcon::Error,
                         QStringLiteral("Com Port Error"), detail);
        return;
    }
    portOpened = true;
    hide();
}

void PortChooser::OnExit() {
    // Set first, so that code running during the event pump or endProgram already sees the exit.
    exitChosen = true;
    PumpEventsOnce();
    app.platform.endProgram();
    hide();
}

// The close box discards the chooser; start-up then loads a new one.
void PortChooser::reject() {
    // QDialog sends the close box through reject(). Hiding without setting a flag is what marks
    // the chooser as discarded.
    hide();
}

// The chooser has no Cancel button: Escape would only discard it and send start-up through a new
// probe of every port.
void PortChooser::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
