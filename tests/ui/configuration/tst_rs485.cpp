// The serial bus window: its code rules, what it reads at load for each bus type, what the list
// changes and box edits send, the loading guard, and a meter that does not answer the baud read.
#include "core/configuration/BusSettings.h"
#include "core/link/Frames.h"
#include "support/PtyPeer.h"
#include "support/ui/WindowRig.h"
#include "ui/configuration/SerialBusWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using Requests = std::vector<std::string>;
// QTest keeps each column value in a QVariant, so the request list has to be a known meta type
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Requests)

namespace {
// Which frames are shown: B(aud), P(arity), A(ddress), N (the three BACnet fields).
QString ShownFrames(const SerialBusWindow& window) {
    // isVisibleTo tells whether a frame would show along with the window, so the answer doesn't
    // depend on the window being on screen. The letters are always added in the order B, P, A, N,
    // which lets a test compare one exact string such as "BPA".
    QString shown;
    if (window.Frame_baud->isVisibleTo(&window))
        shown += 'B';
    if (window.Frame_parity->isVisibleTo(&window))
        shown += 'P';
    if (window.Frame_ID->isVisibleTo(&window))
        shown += 'A';
    // The three BACnet frames must show or hide together. If they split, the returned sentence
    // equals no expected letter string, so the caller's compare fails and prints the cause.
    const bool bacnet = window.Frame_max_master->isVisibleTo(&window);
    if (bacnet != window.Frame_bacnet_id->isVisibleTo(&window) ||
        bacnet != window.Frame_bacnet_name->isVisibleTo(&window))
        return QStringLiteral("BACnet frames disagree");
    if (bacnet)
        shown += 'N';
    return shown;
}
} // namespace

// Drives the serial bus window against an emulated meter that records each request. A test puts
// values into the meter first, because the window reads them at load, then opens the window, acts
// on a list or box, and compares both the recorded requests and what the window shows. Tests that
// change a list must also let the load guard run out first, unless the guard is what they test.
class TestRs485 : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    // The window can delete itself when closed. The QPointer then turns null, so a test can see
    // the deletion and cleanup doesn't delete the window twice.
    QPointer<SerialBusWindow> window;

    // Call this before the window is opened, since the bus type is read during the load.
    void SetBus(int busType) { rig->meter->setValue(BusParameter::BusType, std::to_string(busType)); }

    // Opens the window as the configuration screen does and waits for its load; the transcript
    // then starts empty.
    bool Open() {
        window = new SerialBusWindow(*rig->app);
        window->show();
        if (!QTest::qWaitFor([this] { return window->Loaded(); }, 5000))
            return false;
        // Cleared only after the load has finished, so that the load's own reads don't mix with
        // the requests a test compares.
        rig->meter->clearTranscript();
        return true;
    }
    // Waits until list changes are sent again. Box edits don't need this: their tests click right
    // after Open and still expect the requests.
    bool PassGuard() {
        // A guard that has already run out gives no further timeout, so waiting for the signal
        // would fail after three seconds.
        if (!window->Timer_load_guard->isActive())
            return true;
        QSignalSpy guard(window->Timer_load_guard, &QTimer::timeout);
        return guard.wait(3000);
    }
    // Picks an entry by its text. A combo box signals a change only when the index differs, so the
    // entry must not be the one already shown. A missing entry records a failure and returns from
    // this helper only; the calling test goes on to its own compares.
    void Choose(QComboBox* list, const QString& entry) {
        const int index = list->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        list->setCurrentIndex(index);
    }

private slots:
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeter());
        QVERIFY(rig->OpenMainPort());
    }
    void cleanup() {
        // The window works on the rig's app, so it must go before the rig does. Deleting is
        // harmless when no window was opened or it has already closed itself.
        delete window.data();
        rig.reset();
    }

    // The same rate can give different codes by bus mode: 1200 is code 4 on Modbus (mode 1), but
    // on BACnet (mode 5) it is raised to code 1, which is 9600.
    void baudCodeRules_data() {
        QTest::addColumn<int>("busMode");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("code"); // -1: nothing is sent
        QTest::newRow("Modbus 115200 falls to 19200") << 1 << "115200" << 0;
        QTest::newRow("Modbus 38400 falls to 19200") << 1 << "38400" << 0;
        QTest::newRow("Modbus 1200") << 1 << "1200" << 4;
        QTest::newRow("Modbus 19200") << 1 << "19200" << 0;
        QTest::newRow("BACnet 1200 rises to 9600") << 5 << "1200" << 1;
        QTest::newRow("BACnet 4800 rises to 9600") << 5 << "4800" << 1;
        QTest::newRow("BACnet 19200") << 5 << "19200" << 0;
        QTest::newRow("BACnet 76800") << 5 << "76800" << 7;
        QTest::newRow("HART sends nothing") << 4 << "9600" << -1;
        QTest::newRow("no bus sends nothing") << 0 << "9600" << -1;
        QTest::newRow("no entry chosen") << 1 << "" << -1;
    }
    void baudCodeRules() {
        QFETCH(int, busMode);
        QFETCH(QString, entry);
        QFETCH(int, code);
        // The rate's text is turned into its position in the list. A text that isn't in the list
        // gives -1, the same index a combo box reports when nothing is selected.
        const std::optional<int> sent =
            BaudCodeToSend(busMode, static_cast<int>(BaudEntries().indexOf(entry)));
        // -1 stands for no code to send, which works because the real codes start at 0.
        QCOMPARE(sent.value_or(-1), code);
    }

    void codesAndTheirListPositions() {
        // The baud table is its own inverse.
        for (int code = 0; code < 9; ++code)
            QCOMPARE(BaudCodeTable[static_cast<std::size_t>(BaudPositionOfCode(code))], code);
        QCOMPARE(BaudEntries()[BaudPositionOfCode(8)], QStringLiteral("115200"));
        // Codes outside 0 to 8 have no position. The resulting -1 clears a combo box's selection
        // when used as its index.
        QCOMPARE(BaudPositionOfCode(9), -1);
        QCOMPARE(BaudPositionOfCode(-1), -1);
        QCOMPARE(ParityPositionOfCode(2), 2);
        QCOMPARE(ParityPositionOfCode(3), -1);
        // A code is the value field's first character alone.
        QCOMPARE(BusReplyCode(QStringLiteral("R 121 8")), 8);
        QCOMPARE(BusReplyCode(QStringLiteral("R 121 12")), 1);
        // A character that isn't a digit and an empty reply both read as 0, so the result alone
        // can't tell them from a real code 0.
        QCOMPARE(BusReplyCode(QStringLiteral("R 121 x")), 0);
        QCOMPARE(BusReplyCode(QString()), 0);
        // Whole numbers are rounded, not cut off: 17.5 gives 18.
        QCOMPARE(BusReplyWholeNumber(QStringLiteral("R 39 17.5")), 18LL);
    }

    // Bus type, baud and parity are read for each bus type, even where their frames stay hidden;
    // the reads after these three depend on the bus type. The baud and address columns are
    // compared only when the matching frame is shown.
    void loadShowsTheMetersBus_data() {
        QTest::addColumn<int>("busType");
        QTest::addColumn<QString>("busList");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Requests>("requests");
        // The emulator's meter: baud code 1 (9600), parity 2 (None), addresses 39 = 17, 280 = 42, 419 = 3.
        QTest::newRow("Modbus") << 1 << "Modbus"
                                << "BPA"
                                << "9600"
                                << "17" << Requests{"R 125", "R 121", "R 122", "R 039"};
        QTest::newRow("BACnet") << 5 << "None"
                                << "BAN"
                                << "9600"
                                << "42"
                                << Requests{"R 125", "R 121", "R 122", "R 280", "R 281", "R 280", "R 282"};
        QTest::newRow("HART") << 4 << "Hart"
                              << "A"
                              << ""
                              << "3" << Requests{"R 125", "R 121", "R 122", "R 419"};
        QTest::newRow("none") << 0 << "None"
                              << ""
                              << ""
                              << "" << Requests{"R 125", "R 121", "R 122"};
    }
    void loadShowsTheMetersBus() {
        QFETCH(int, busType);
        QFETCH(QString, busList);
        QFETCH(QString, frames);
        QFETCH(QString, baud);
        QFETCH(QString, address);
        QFETCH(Requests, requests);
        SetBus(busType);
        rig->meter->setValue(39, "17");
        rig->meter->setValue(280, "42");
        rig->meter->setValue(419, "3");
        rig->meter->setValue(282, "Plant_7");
        // The compare further down is for the load's requests alone, in their exact order.
        rig->meter->clearTranscript();
        window = new SerialBusWindow(*rig->app);
        QCOMPARE(window->windowTitle(), QStringLiteral("Configure Serial Com 1.0.0"));
        // The name box has this text before anything is read from the meter. On BACnet the load
        // replaces it with parameter 282, here "Plant_7"; on the other buses it must stay.
        QCOMPARE(window->Text_bacnet_name->text(), QStringLiteral("Norix_FLOW"));
        window->show();
        QTRY_VERIFY(window->Loaded());

        QCOMPARE(rig->Requests(), requests);
        // Bus types 5 and 0 both show "None" in the list, so BusMode and the shown frames are what
        // tell them apart.
        QCOMPARE(window->BusMode, busType);
        QCOMPARE(window->Combo_bus_type->currentText(), busList);
        QCOMPARE(ShownFrames(*window), frames);
        QVERIFY(window->Frame_bus_type->isVisibleTo(window));
        if (frames.contains('B'))
            QCOMPARE(window->Combo_baud->currentText(), baud);
        if (frames.contains('P'))
            QCOMPARE(window->Combo_parity->currentText(), QStringLiteral("None"));
        if (frames.contains('A'))
            QCOMPARE(window->Text_ID->text(), address);
        if (frames.contains('N')) {
            QCOMPARE(window->Text_bacnet_max_master->text(), QStringLiteral("127"));
            QCOMPARE(window->Text_bacnet_id->text(), QStringLiteral("42"));
            QCOMPARE(window->Text_bacnet_name->text(), QStringLiteral("Plant_7"));
        } else {
            QCOMPARE(window->Text_bacnet_name->text(), QStringLiteral("Norix_FLOW"));
        }
        // A load with all its replies must not open any prompt or message.
        QVERIFY(rig->prompts.shown.isEmpty());
    }

    void codesWithoutAnEntryLeaveNoSelection() {
        // 9 is just past the last baud code, 8, and 7 is past the last parity code. Such values
        // must leave the lists without a selection, yet the frames are still shown and the load
        // completes.
        rig->meter->setValue(BusParameter::Baud, "9");
        rig->meter->setValue(BusParameter::Parity, "7");
        QVERIFY(Open());
        QCOMPARE(window->Combo_baud->currentIndex(), -1);
        QCOMPARE(window->Combo_parity->currentIndex(), -1);
        QCOMPARE(ShownFrames(*window), QStringLiteral("BPA"));
    }

    void baudChoiceShowsWhatTheMeterTook_data() {
        QTest::addColumn<int>("busType");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        // The list must follow the meter, not the choice: 115200 on Modbus is sent as code 0, the
        // meter stores 0, the read-back returns 0, and the list moves to 19200.
        QTest::newRow("Modbus 115200") << 1 << "115200"
                                       << "S 121 0"
                                       << "19200";
        QTest::newRow("Modbus 2400") << 1 << "2400"
                                     << "S 121 3"
                                     << "2400";
        QTest::newRow("BACnet 2400") << 5 << "2400"
                                     << "S 121 1"
                                     << "9600";
        QTest::newRow("BACnet 57600") << 5 << "57600"
                                      << "S 121 6"
                                      << "57600";
    }
    void baudChoiceShowsWhatTheMeterTook() {
        QFETCH(int, busType);
        QFETCH(QString, chosen);
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        SetBus(busType);
        // Code 5 is neither a chosen rate nor one the meter ends up with in these rows, so each
        // choice is a real change and the shown entry can't be left over from the load.
        rig->meter->setValue(BusParameter::Baud, "5");
        QVERIFY(Open());
        QVERIFY(PassGuard());
        Choose(window->Combo_baud, chosen);
        // Exactly one write and one read. Moving the list to the read-back rate, as from 115200 to
        // 19200, must not count as a new choice and send again.
        QCOMPARE(rig->Requests(), (Requests{sent.toStdString(), "R 121"}));
        QCOMPARE(window->Combo_baud->currentText(), shown);
    }

    void parityChoiceIsWrittenAndReadBack() {
        QVERIFY(Open());
        QVERIFY(PassGuard());
        // The meter starts with parity 2 (None), so Odd, code 0, is a change.
        Choose(window->Combo_parity, QStringLiteral("Odd"));
        QCOMPARE(rig->Requests(), (Requests{"S 122 0", "R 122"}));
        QCOMPARE(rig->meter->value(BusParameter::Parity), std::string("0"));
        QCOMPARE(window->Combo_parity->currentText(), QStringLiteral("Odd"));
    }

    void choosingModbusOnAMeterWithoutBus() {
        SetBus(0);
        rig->meter->setValue(39, "23");
        QVERIFY(Open());
        QCOMPARE(ShownFrames(*window), QString());
        QVERIFY(PassGuard());
        Choose(window->Combo_bus_type, QStringLiteral("Modbus"));
        // After the write the bus type is read back, and then only the Modbus address is read.
        // Baud and parity are not requested again here.
        QCOMPARE(rig->Requests(), (Requests{"S 125 1", "R 125", "R 039"}));
        QCOMPARE(window->BusMode, 1);
        QCOMPARE(ShownFrames(*window), QStringLiteral("BPA"));
        QCOMPARE(window->Combo_baud->count(), 9);
        // The baud list has its nine entries but no selection, because the change of bus type
        // reads no baud code.
        QCOMPARE(window->Combo_baud->currentIndex(), -1);
        QCOMPARE(window->Text_ID->text(), QStringLiteral("23"));

        // And back to none: everything but the bus type list goes.
        rig->meter->clearTranscript();
        Choose(window->Combo_bus_type, QStringLiteral("None"));
        // Without a bus there is no address to fetch, so the read-back of the type is the last
        // request.
        QCOMPARE(rig->Requests(), (Requests{"S 125 0", "R 125"}));
        QCOMPARE(ShownFrames(*window), QString());
    }

    void listChangesInTheFirstSecondSendNothing() {
        QVERIFY(Open());
        // Open returns as soon as the load is done, so the guard must still be running here.
        // PassGuard is left out on purpose until the ignored changes have been made.
        QVERIFY(window->Timer_load_guard->isActive());
        Choose(window->Combo_baud, QStringLiteral("2400"));
        Choose(window->Combo_parity, QStringLiteral("Even"));
        Choose(window->Combo_bus_type, QStringLiteral("Hart"));
        QVERIFY(rig->Requests().empty());

        QVERIFY(PassGuard());
        QVERIFY(!window->Timer_load_guard->isActive());
        // The parity list still stands on Even from the ignored choice, so a different entry is
        // needed to raise a change. The exact compare also shows that none of the earlier choices
        // is sent late.
        Choose(window->Combo_parity, QStringLiteral("Odd"));
        QCOMPARE(rig->Requests(), (Requests{"S 122 0", "R 122"}));
    }

    // The one box Text_ID serves three parameters by bus type: 39 on Modbus, 280 on BACnet and 419
    // on HART, each with its own prompt and title. Parameter numbers go out with three digits, so
    // 39 is sent as 039.
    void boxEditsWriteAndShowTheReadBack_data() {
        QTest::addColumn<int>("busType");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Requests>("requests");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Modbus address") << 1 << "Text_ID"
                                        << "23"
                                        << "Enter Meter address"
                                        << "Meter Address" << Requests{"S 039 23", "R 039"} << "23";
        QTest::newRow("BACnet address") << 5 << "Text_ID"
                                        << "7"
                                        << "Enter MAC address"
                                        << "BACnet Meter Address" << Requests{"S 280 7", "R 280"} << "7";
        QTest::newRow("HART address") << 4 << "Text_ID"
                                      << "2"
                                      << "Enter HART address"
                                      << "HART Meter Address" << Requests{"S 419 2", "R 419"} << "2";
        QTest::newRow("BACnet ID") << 5 << "Text_bacnet_id"
                                   << "2002"
                                   << "Enter MAC Address"
                                   << "BACnet MAC Address" << Requests{"S 283 2002", "R 283"} << "2002";
        QTest::newRow("max master") << 5 << "Text_bacnet_max_master"
                                    << "64"
                                    << "Enter Max Master"
                                    << "BACnet Max Master" << Requests{"S 281 64", "R 281"} << "64";
        QTest::newRow("name") << 5 << "Text_bacnet_name"
                              << "Boiler_3"
                              << "Enter BACnet Name"
                              << "BACnet Name" << Requests{"S 282 Boiler_3", "R 282"} << "Boiler_3";
    }
    void boxEditsWriteAndShowTheReadBack() {
        QFETCH(int, busType);
        QFETCH(QString, box);
        QFETCH(QString, answer);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(Requests, requests);
        QFETCH(QString, shown);
        SetBus(busType);
        QVERIFY(Open());
        // The answer has to be queued before the click, because the click opens the prompt that
        // takes it.
        rig->prompts.inputAnswers << answer;
        // The box is found by its Qt object name, so the names in the data rows must match those
        // set in the window.
        auto* edit = window->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(rig->prompts.Inputs(), QStringList{prompt});
        QCOMPARE(rig->prompts.shown.first().title, title);
        QCOMPARE(rig->Requests(), requests);
        QCOMPARE(edit->text(), shown);
    }

    // The inputs column counts the prompts opened and messages counts the notices shown, which
    // separates an edit that never started from an answer that was refused.
    void editsThatSendNothing_data() {
        QTest::addColumn<int>("busType");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("messages");
        QTest::newRow("cancelled") << 1 << "" << 1 << 0;
        // A carriage return ends a request on the line, so this answer would reach the meter as
        // two lines, the second a write to parameter 57. It must be refused with a message.
        QTest::newRow("line break in the answer") << 1 << "5\rS 57 2" << 1 << 1;
        QTest::newRow("line feed in the answer") << 1 << "5\n" << 1 << 1;
        // The euro sign has no Latin-1 code, so it can't be sent as a single byte.
        QTest::newRow("a character beyond single-byte text") << 1 << QString::fromUtf8("5\u20ac") << 1 << 1;
        // The click must not even open a prompt, so the queued answer stays unused.
        QTest::newRow("no bus: no address to edit") << 0 << "5" << 0 << 0;
    }
    void editsThatSendNothing() {
        QFETCH(int, busType);
        QFETCH(QString, answer);
        QFETCH(int, inputs);
        QFETCH(int, messages);
        SetBus(busType);
        QVERIFY(Open());
        const QString before = window->Text_ID->text();
        rig->prompts.inputAnswers << answer;
        QTest::mouseClick(window->Text_ID, Qt::LeftButton);
        QCOMPARE(rig->prompts.Inputs().size(), inputs);
        QCOMPARE(rig->prompts.Messages().size(), messages);
        QVERIFY(rig->Requests().empty());
        // A refused or cancelled edit must leave the box with the text it had before.
        QCOMPARE(window->Text_ID->text(), before);
    }

    void exitClosesWithoutAWord() {
        QVERIFY(Open());
        window->Command_exit->click();
        // The deletion may come only once the event loop runs again, so the test waits for the
        // pointer to turn null.
        QTRY_VERIFY(window.isNull());
        QVERIFY(rig->Requests().empty());
    }

    void noReplyToTheBaudReadStopsTheLoad() {
        // A meter that answers the bus type but not the baud read.
        WindowRig rig;
        PtyPeer peer;
        QVERIFY(peer.Open());
        // The port number has to be tied to the peer's device before the port is opened. This
        // local rig hides the member of the same name, whose emulated meter plays no part here.
        rig.ports.devices.insert(5, peer.SlavePath());
        QVERIFY(rig.OpenMainPort(5));
        QByteArrayList asked;
        peer.responder = [&asked](const QByteArray& request) {
            const QByteArray line = request.left(request.indexOf('\r'));
            asked << line;
            // An empty array means that the peer stays silent, so the window has to wait out its
            // own reply time.
            if (line != "R 125")
                return QByteArray();
            const QByteArray reply = "R 125 1\r";
            // The checksum is computed over the reply including its carriage return and is added
            // after it.
            return reply + ComputeChecksum(QString::fromLatin1(reply)).toLatin1();
        };
        // Declared after the rig and the peer, so it is destroyed before them.
        const auto silent = std::make_unique<SerialBusWindow>(*rig.app);
        silent->show();
        QTRY_VERIFY(silent->Loaded());
        // The baud read is tried four times in all, then the load ends without asking for parity
        // or address. Loaded still becomes true, so a waiting caller isn't left hanging.
        QCOMPARE(asked, (QByteArrayList{"R 125", "R 121", "R 121", "R 121", "R 121"}));
        QCOMPARE(silent->Combo_bus_type->currentText(), QStringLiteral("Modbus"));
        // The bus type reply has already set the list to Modbus, but the frames stay hidden
        // because the load stopped before its end.
        QCOMPARE(ShownFrames(*silent), QString());
    }
};

QTEST_MAIN(TestRs485)
#include "tst_rs485.moc"
