/*
 * Shows the meter's bus settings in a small window and writes each change back at once. Opening
 * the window queues one load, which fills the lists and boxes and then reveals the frames that
 * belong to the reported bus type. After that, list changes and clicks on the read-only boxes
 * follow one path: send the value, read the same parameter back, show what the meter answered.
 * BusMode holds the last reported type and decides which address parameter and baud codes apply.
 * Since the window can be closed during an exchange or a prompt, handlers hold a HandlerScope and
 * ask Gone() before they touch the window again.
 */
#include "ui/configuration/SerialBusWindow.h"
#include "core/link/Frames.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/configuration/BusRequests.h"
#include "core/configuration/BusSettings.h"
#include "core/link/MeterLink.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Prompts.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {
constexpr int LoadingGuardMs = 1000;

} // namespace

// The layout comes first because the name box must exist before it gets its text. The list
// handlers look at Timer_load_guard, so nothing may change a list's selection between the connects
// in BuildLayout and the creation of the timer here.
SerialBusWindow::SerialBusWindow(AppState& app, QWidget* parent) : QWidget(parent, Qt::Window), app(app) {
    BuildLayout();
    setWindowTitle(VersionCaption(QStringLiteral("Configure Serial Com")));
    // The brand's device name stands in the box until a BACnet load or an edit replaces it with
    // the meter's own.
    Text_bacnet_name->setText(CurrentBrandProfile().BusDeviceName);

    // The lists take their first selections while the window opens; those are not the
    // technician's choices and must not reach the meter.
    Timer_load_guard = new QTimer(this);
    // The handlers test isActive(), so the timer must stop by itself after one run; a repeating
    // timer would keep the lists from ever writing.
    Timer_load_guard->setSingleShot(true);
    Timer_load_guard->setInterval(LoadingGuardMs);
    Timer_load_guard->start();
}

SerialBusWindow::~SerialBusWindow() = default;

void SerialBusWindow::BuildLayout() {
    setFixedSize(TwipsToPixels(4455), TwipsToPixels(4335));

    // Positions and sizes are in twips. Two columns start at 240 and 2280, each 1935 wide, so the
    // right one ends at 4215; the full-width bus type frame reaches the same edge with 240 + 3975.
    auto frame = [this](const QString& caption, int left, int top, int width) {
        auto* group = new QGroupBox(caption, this);
        group->setGeometry(TwipsRect(left, top, width, 735));
        return group;
    };
    // Leaves 120 on either side of a half-width frame: 1935 - 2 * 120 = 1695.
    const QRect inner = TwipsRect(120, 300, 1695, 315);

    Frame_bus_type = frame(QStringLiteral("Bus Type"), 240, 120, 3975);
    Combo_bus_type = new QComboBox(Frame_bus_type);
    Combo_bus_type->setGeometry(TwipsRect(120, 300, 3735, 315));
    // Each entry carries its bus type code as item data. Reading and selecting go through that
    // data, so the order of the entries can change without changing what is sent.
    Combo_bus_type->addItem(QStringLiteral("None"), BusType::None);
    Combo_bus_type->addItem(QStringLiteral("Modbus"), BusType::Modbus);
    Combo_bus_type->addItem(QStringLiteral("Hart"), BusType::Hart);
    // Qt selects the first entry added to an empty list; without this the window would show "None"
    // before the meter has been asked.
    Combo_bus_type->setCurrentIndex(-1);

    Frame_baud = frame(QStringLiteral("Baud Rate"), 240, 960, 1935);
    Combo_baud = new QComboBox(Frame_baud);
    Combo_baud->setGeometry(inner);
    FillBaudList();

    Frame_parity = frame(QStringLiteral("Parity"), 2280, 960, 1935);
    Combo_parity = new QComboBox(Frame_parity);
    Combo_parity->setGeometry(inner);
    Combo_parity->addItems(ParityEntries());
    Combo_parity->setCurrentIndex(-1);

    Frame_ID = frame(QStringLiteral("Address"), 240, 1800, 1935);
    Text_ID = new QLineEdit(Frame_ID);
    Frame_max_master = frame(QStringLiteral("Max_Master"), 2280, 1800, 1935);
    Text_bacnet_max_master = new QLineEdit(Frame_max_master);
    Frame_bacnet_id = frame(QStringLiteral("ID"), 240, 2640, 1935);
    Text_bacnet_id = new QLineEdit(Frame_bacnet_id);
    Frame_bacnet_name = frame(QStringLiteral("Name"), 2280, 2640, 1935);
    Text_bacnet_name = new QLineEdit(Frame_bacnet_name);
    // The boxes show the meter's read-back; a click asks for a new value.
    for (QLineEdit* box : {Text_ID, Text_bacnet_max_master, Text_bacnet_id, Text_bacnet_name}) {
        box->setGeometry(inner);
        box->setReadOnly(true);
        box->setCursor(Qt::PointingHandCursor);
        // QLineEdit has no clicked signal, so the mouse release is caught in eventFilter.
        box->installEventFilter(this);
    }

    Command_exit = new QPushButton(QStringLiteral("Exit"), this);
    Command_exit->setGeometry(TwipsRect(240, 3600, 3975, 495));

    const std::pair<QObject*, const char*> names[] = {
        {Frame_bus_type, "Frame_bus_type"},
        {Combo_bus_type, "Combo_bus_type"},
        {Frame_baud, "Frame_baud"},
        {Combo_baud, "Combo_baud"},
        {Frame_parity, "Frame_parity"},
        {Combo_parity, "Combo_parity"},
        {Frame_ID, "Frame_ID"},
        {Text_ID, "Text_ID"},
        {Frame_max_master, "Frame_max_master"},
        {Text_bacnet_max_master, "Text_bacnet_max_master"},
        {Frame_bacnet_id, "Frame_bacnet_id"},
        {Text_bacnet_id, "Text_bacnet_id"},
        {Frame_bacnet_name, "Frame_bacnet_name"},
        {Text_bacnet_name, "Text_bacnet_name"},
        {Command_exit, "Command_exit"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    // Until the meter has told its bus type, only the bus type list is shown.
    ApplyVisibility(BusType::None);

    // Connected only after the lists are filled, so that building them calls no handler.
    connect(Combo_bus_type, &QComboBox::currentIndexChanged, this, &SerialBusWindow::Combo_bus_type_Change);
    connect(Combo_baud, &QComboBox::currentIndexChanged, this, &SerialBusWindow::Combo_baud_Change);
    connect(Combo_parity, &QComboBox::currentIndexChanged, this, &SerialBusWindow::Combo_parity_Change);
    connect(Command_exit, &QPushButton::clicked, this, &QWidget::close);
    ScrollPage(*this, size());
}

void SerialBusWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The zero timer lets the show event finish before the meter is read. Two shows in quick
    // succession can queue Load twice; its own check of loadStarted makes the second call return.
    if (!loadStarted)
        QTimer::singleShot(0, this, &SerialBusWindow::Load);
}

void SerialBusWindow::Load() {
    if (loadStarted || unloaded)
        return;
    // Set before the read, so that a second call arriving while the read is under way does not
    // start another.
    loadStarted = true;
    HandlerScope scope(*this);
    // The callback lets the read find out that the window has gone. Without a readout nothing is
    // shown and loaded stays false.
    const std::optional<BusReadout> bus = ReadBusSettings(app.Link(), [&scope] { return scope.Gone(); });
    if (!bus)
        return;
    BusMode = bus->busMode;
    ShowBusType(BusMode);
    // A meter that does not answer the baud read has no bus port to speak of.
    if (!bus->baudRead) {
        loaded = true;
        return;
    }
    // Must follow ShowBusType: for Modbus that call refills the baud list and clears its
    // selection, which would wipe out the rate selected here.
    SelectBaudCode(bus->baudCode);
    SelectParityCode(bus->parityCode);
    if (bus->address)
        Text_ID->setText(QString::number(*bus->address));
    if (BusMode == BusType::Bacnet) {
        Text_bacnet_max_master->setText(bus->maxMaster);
        Text_bacnet_id->setText(bus->id);
        Text_bacnet_name->setText(bus->name);
    }

    // The frames appear only now, when their boxes already hold the meter's values.
    ApplyVisibility(BusMode);
    loaded = true;
}

void SerialBusWindow::closeEvent(QCloseEvent* event) {
    // Nothing is written or refreshed on the way out.
    event->accept();
    if (unloaded)
        return;
    // Marks the window closed for handlers still to come, and keeps a second close event from
    // asking for deletion again.
    unloaded = true;
    // A handler that is still running uses the window's members, so deletion is not requested here
    // while one is active.
    if (handlersRunning == 0)
        deleteLater();
}

bool SerialBusWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Text_ID)
            Text_ID_Click();
        else if (watched == Text_bacnet_id)
            EditBox(BusParameter::BacnetId, QStringLiteral("Enter MAC Address"),
                    QStringLiteral("BACnet MAC Address"), Text_bacnet_id, false);
        else if (watched == Text_bacnet_max_master)
            EditBox(BusParameter::BacnetMaxMaster, QStringLiteral("Enter Max Master"),
                    QStringLiteral("BACnet Max Master"), Text_bacnet_max_master, false);
        else if (watched == Text_bacnet_name)
            EditBox(BusParameter::BacnetName, QStringLiteral("Enter BACnet Name"),
                    QStringLiteral("BACnet Name"), Text_bacnet_name, true);
    }
    // The base class does not consume the event, so the box still receives its own mouse release.
    return QWidget::eventFilter(watched, event);
}

void SerialBusWindow::Combo_bus_type_Change(int index) {
    if (Timer_load_guard->isActive() || unloaded || index < 0)
        return;
    HandlerScope scope(*this);
    SetBusSetting(app.Link(), BusParameter::BusType,
                  QString::number(Combo_bus_type->itemData(index).toInt()));
    if (scope.Gone())
        return;
    QString reply;
    Read(BusParameter::BusType, reply);
    if (scope.Gone())
        return;
    // The mode follows the meter's reply, not the choice made: if the meter keeps its old type,
    // the list goes back to it and the frames match.
    BusMode = static_cast<int>(BusReplyWholeNumber(reply));
    ShowBusType(BusMode);
    ApplyVisibility(BusMode);
    // The address belongs to a different parameter for each bus type, so the old text no longer
    // applies. The result can be ignored because nothing follows.
    ReadAddress(scope);
}

void SerialBusWindow::Combo_baud_Change(int index) {
    if (Timer_load_guard->isActive() || unloaded)
        return;
    // The code depends on the bus mode as well as the position. A selection without a code ends
    // here, before anything is sent.
    const std::optional<int> code = BaudCodeToSend(BusMode, index);
    if (!code)
        return;
    HandlerScope scope(*this);
    SetBusSetting(app.Link(), BusParameter::Baud, QString::number(*code));
    if (scope.Gone())
        return;
    QString reply;
    // The list shows the rate the meter took, which may not be the one chosen.
    Read(BusParameter::Baud, reply);
    if (scope.Gone())
        return;
    SelectBaudCode(BusReplyWholeNumber(reply));
}

void SerialBusWindow::Combo_parity_Change(int index) {
    if (Timer_load_guard->isActive() || unloaded || index < 0)
        return;
    HandlerScope scope(*this);
    // The list position itself is the code sent, so the order of ParityEntries() matters: choosing
    // the third entry sends 2.
    SetBusSetting(app.Link(), BusParameter::Parity, QString::number(index));
    if (scope.Gone())
        return;
    QString reply;
    Read(BusParameter::Parity, reply);
    if (scope.Gone())
        return;
    SelectParityCode(BusReplyWholeNumber(reply));
}

void SerialBusWindow::Text_ID_Click() {
    // The one address box serves three parameters. In any other mode a click does nothing.
    switch (BusMode) {
    case BusType::Modbus:
        EditBox(BusParameter::ModbusAddress, QStringLiteral("Enter Meter address"),
                QStringLiteral("Meter Address"), Text_ID, false);
        break;
    case BusType::Bacnet:
        EditBox(BusParameter::BacnetAddress, QStringLiteral("Enter MAC address"),
                QStringLiteral("BACnet Meter Address"), Text_ID, false);
        break;
    case BusType::Hart:
        EditBox(BusParameter::HartAddress, QStringLiteral("Enter HART address"),
                QStringLiteral("HART Meter Address"), Text_ID, false);
        break;
    default:
        break;
    }
}

// Asks, checks, writes and reads back one parameter. With asText the box shows the reply's value
// field as it is, as the BACnet name needs; otherwise the reply is shown as a whole number.
void SerialBusWindow::EditBox(int parameter, const QString& prompt, const QString& title, QLineEdit* box,
                              bool asText) {
    if (unloaded)
        return;
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(prompt, title);
    // The window may have been closed while the prompt was open. An empty answer leaves the meter
    // and the box as they were.
    if (scope.Gone() || answer.isEmpty())
        return;
    const QString refusal = TypedValueRefusal(answer);
    if (!refusal.isEmpty()) {
        app.Ask().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning, title);
        return;
    }
    SetBusSetting(app.Link(), parameter, answer);
    if (scope.Gone())
        return;
    QString reply;
    Read(parameter, reply);
    if (scope.Gone())
        return;
    box->setText(asText ? BusReplyValueField(reply) : QString::number(BusReplyWholeNumber(reply)));
}

// Selections made here show the meter's state; they are not choices to send back.
void SerialBusWindow::ShowBusType(int busMode) {
    const QSignalBlocker blocker(Combo_bus_type);
    // BACnet has no entry in the list and shows as "None", while BusMode keeps the real type for
    // the address and the frames.
    const int shown = busMode == BusType::Modbus ? BusType::Modbus
                      : busMode == BusType::Hart ? BusType::Hart
                                                 : BusType::None;
    Combo_bus_type->setCurrentIndex(Combo_bus_type->findData(shown));
    if (busMode == BusType::Modbus)
        FillBaudList();
}

void SerialBusWindow::FillBaudList() {
    // Clearing and refilling changes the current index several times; unblocked, each change would
    // call Combo_baud_Change.
    const QSignalBlocker blocker(Combo_baud);
    Combo_baud->clear();
    Combo_baud->addItems(BaudEntries());
    Combo_baud->setCurrentIndex(-1);
}

void SerialBusWindow::SelectBaudCode(long long code) {
    // Without the blocker, showing the rate read back would count as a new choice and start
    // another write and read.
    const QSignalBlocker blocker(Combo_baud);
    Combo_baud->setCurrentIndex(BaudPositionOfCode(code));
}

void SerialBusWindow::SelectParityCode(long long code) {
    const QSignalBlocker blocker(Combo_parity);
    Combo_parity->setCurrentIndex(ParityPositionOfCode(code));
}

void SerialBusWindow::ApplyVisibility(int busMode) {
    const BusVisibility shown = VisibilityForBusMode(busMode);
    Frame_baud->setVisible(shown.baud);
    Frame_parity->setVisible(shown.parity);
    Frame_ID->setVisible(shown.address);
    Frame_max_master->setVisible(shown.bacnet);
    Frame_bacnet_id->setVisible(shown.bacnet);
    Frame_bacnet_name->setVisible(shown.bacnet);
}

// False when the window went away during the read.
bool SerialBusWindow::ReadAddress(HandlerScope& scope) {
    // A bus type without an address parameter counts as success, and the box keeps its text.
    const std::optional<int> parameter = AddressParameter(BusMode);
    if (!parameter)
        return true;
    QString reply;
    Read(*parameter, reply);
    if (scope.Gone())
        return false;
    Text_ID->setText(QString::number(BusReplyWholeNumber(reply)));
    return true;
}

// Hands the reply back unparsed; callers take a number or the value field from it as the parameter
// requires.
bool SerialBusWindow::Read(int parameter, QString& reply) {
    return ReadBusSetting(app.Link(), parameter, reply);
}
