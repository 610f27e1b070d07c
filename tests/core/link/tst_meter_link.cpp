// The link over a real serial port (a pty): scripted replies from a peer, and the emulator for
// a device that goes away.
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/SerialPort.h"
#include "support/PtyPeer.h"
#include "support/TestRig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <termios.h>

namespace {

QByteArray Frame(const QByteArray& line) {
    const QByteArray withCr = line + '\r';
    return withCr + ComputeChecksum(QString::fromLatin1(withCr)).toLatin1();
}

// What another program may have left on the device: slow, two stop bits, hardware and software
// handshaking.
bool DisturbLineSettings(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfsetispeed(&settings, B300);
    cfsetospeed(&settings, B300);
    settings.c_cflag |= CSTOPB | CRTSCTS;
    settings.c_iflag |= IXON | IXOFF;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// What a pty shows of its line settings: "baud,stop bits,handshaking". It always keeps 8 data
// bits and no parity, whatever is asked of it, so those two cannot be seen here.
QString DeviceLineSettings(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return QStringLiteral("unreadable");
    const std::pair<speed_t, int> speeds[] = {{B300, 300},     {B4800, 4800},   {B9600, 9600},
                                              {B19200, 19200}, {B38400, 38400}, {B115200, 115200}};
    int baud = 0;
    for (const auto& [code, rate] : speeds)
        if (cfgetospeed(&settings) == code)
            baud = rate;
    QStringList handshaking;
    if (settings.c_cflag & CRTSCTS)
        handshaking << QStringLiteral("rts/cts");
    if (settings.c_iflag & (IXON | IXOFF))
        handshaking << QStringLiteral("xon/xoff");
    return QStringLiteral("%1,%2,%3")
        .arg(baud)
        .arg((settings.c_cflag & CSTOPB) ? 2 : 1)
        .arg(handshaking.isEmpty() ? QStringLiteral("none") : handshaking.join(u'+'));
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestMeterLink : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRig> rig;
    std::unique_ptr<PtyPeer> peer;

    MeterLink& Link() { return rig->app->Link(); }

private slots:
    void init() {
        rig = std::make_unique<TestRig>();
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->Open());
        rig->ports.devices.insert(5, peer->SlavePath());
        QVERIFY(rig->OpenMainPort(5));
    }
    void cleanup() {
        rig.reset();
        peer.reset();
    }

    void replyValidation_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reply");
        QTest::newRow("echo without leading zeros") << "R 022\r" << Frame("R 22 5") << true << "R 22 5";
        QTest::newRow("other parameter") << "R 022\r" << Frame("R 23 5") << false << "";
        QTest::newRow("no value") << "R 022\r" << Frame("R 22") << false << "";
        QTest::newRow("bad checksum") << "R 022\r" << QByteArray("R 22 5\r00") << false << "";
        QTest::newRow("second checksum digit never comes")
            << "R 022\r" << QByteArray("R 22 5\r4") << false << "";
        QTest::newRow("set echoed") << "S 57 4\r" << Frame("S 57 4") << true << "S 57 4";
    }
    void replyValidation() {
        QFETCH(QString, request);
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(QString, reply);
        peer->responder = [answer](const QByteArray&) { return answer; };
        QString got = QStringLiteral("stale");
        QCOMPARE(Link().Transact(request, got), ok);
        QCOMPARE(got, reply);
        // The request went out with its checksum, once per attempt.
        const QByteArray sent = Frame(request.chopped(1).toLatin1());
        QCOMPARE(peer->received.count(sent), ok ? 1 : MeterLink::Attempts);
        QVERIFY(!rig->app->link.LinkBusy);
    }

    void checksumlessFrameWithLineFeed() {
        rig->app->link.ChecksumDisabled = true;
        peer->responder = [](const QByteArray&) { return QByteArray("R 22 5\r\n"); };
        QString reply;
        QVERIFY(Link().Transact(QStringLiteral("R 022\r"), reply));
        QCOMPARE(reply, QStringLiteral("R 22 5"));
        QCOMPARE(peer->received, QByteArray("R 022\r"));
    }

    void requestsThatAreNeverSent_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("parameter 801") << "R 801\r";
        QTest::newRow("31 characters") << QString("S 282 " + QString(24, 'A') + "\r");
        QTest::newRow("set value too long") << QString("S 034 NX1042331234567890123456\r");
        QTest::newRow("a second request inside") << "S 042 ab\rS 57 2\r";
        QTest::newRow("a character the port cannot send") << QString::fromUtf8("S 282 5\u20ac\r");
    }
    void requestsThatAreNeverSent() {
        QFETCH(QString, request);
        peer->responder = [](const QByteArray& r) { return r; };
        QString reply = QStringLiteral("stale");
        QVERIFY(!Link().Transact(request, reply));
        QVERIFY(reply.isEmpty());
        QVERIFY(peer->received.isEmpty());
    }

    // Every open, and the reopen by a send after the device went away, puts the line settings on
    // the device with no handshaking, whatever it was left with. A pty has no modem lines and
    // keeps 8 data bits without parity, so RTS, data bits and parity cannot be seen here.
    void lineSettingsReachTheDevice_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the meter's") << "115200,n,8,1"
                                     << "115200,1,none";
        QTest::newRow("start-up") << "9600,n,8,1"
                                  << "9600,1,none";
        QTest::newRow("two stop bits") << "19200,e,7,2"
                                       << "19200,2,none";
    }
    void lineSettingsReachTheDevice() {
        QFETCH(QString, settings);
        QFETCH(QString, shown);
        SerialPort& port = rig->app->MainPort();
        port.Close();
        QVERIFY(DisturbLineSettings(peer->SlaveFd()));
        const QString disturbed = DeviceLineSettings(peer->SlaveFd());
        QCOMPARE(disturbed, QStringLiteral("300,2,rts/cts+xon/xoff"));
        QVERIFY(port.SetSettings(settings));
        QVERIFY(port.Open());
        QCOMPARE(DeviceLineSettings(peer->SlaveFd()), shown);

        // Gone away (the device is left as it was found) and back: the next send opens it again.
        port.Close();
        QCOMPARE(DeviceLineSettings(peer->SlaveFd()), disturbed);
        peer->responder = [](const QByteArray&) { return Frame("R 34 NX1"); };
        QString reply;
        Link().Transact(QStringLiteral("R 034\r"), reply);
        QVERIFY(port.IsOpen());
        QCOMPARE(DeviceLineSettings(peer->SlaveFd()), shown);
    }

    void silentMeterFailsAfterFourAttempts() {
        QElapsedTimer elapsed;
        elapsed.start();
        QString reply;
        QVERIFY(!Link().Transact(QStringLiteral("R 106\r"), reply));
        const qint64 ms = elapsed.elapsed();
        QVERIFY2(ms >= 4 * (MeterLink::ReplyTimeoutMs + MeterLink::RetryPauseMs) - 20,
                 qPrintable(QString::number(ms)));
        QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
        QCOMPARE(peer->received.count("R 106\r48"), 4);
    }

    void waitingDoesNotSpin() {
        const double before = CpuSeconds();
        Link().TimedWait(1000);
        QString reply;
        Link().Transact(QStringLiteral("R 106\r"), reply);
        const double used = CpuSeconds() - before;
        QVERIFY2(used < 0.25, qPrintable(QString::number(used)));
    }

    // A timer handler that runs its own exchange inside another one's wait: both end with
    // their own, validated replies.
    void nestedExchangeInsideAWait() {
        peer->responder = [](const QByteArray& request) {
            if (request.startsWith("R 022"))
                return Frame("R 22 3");
            return Frame("R 106 0");
        };
        QString nestedReply;
        bool nestedOk = false;
        QTimer::singleShot(1, [&] { nestedOk = Link().Transact(QStringLiteral("R 106\r"), nestedReply); });
        QString reply;
        QVERIFY(Link().Transact(QStringLiteral("R 022\r"), reply));
        QTRY_VERIFY(nestedOk);
        QCOMPARE(reply, QStringLiteral("R 22 3"));
        QCOMPARE(nestedReply, QStringLiteral("R 106 0"));
        QVERIFY(!rig->app->link.LinkBusy);
    }

    void timedWaitsShareOneTimer() {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 innerDone = -1;
        QTimer::singleShot(50, [&] {
            Link().TimedWait(100);
            innerDone = elapsed.elapsed();
        });
        Link().TimedWait(1000);
        const qint64 outerDone = elapsed.elapsed();
        QVERIFY(innerDone >= 0);
        // The inner wait restarted the shared timer: the outer one ended at the same tick.
        QVERIFY2(outerDone < 600, qPrintable(QString::number(outerDone)));
    }

    void settleWaitsAfterTheExchange() {
        peer->responder = [](const QByteArray&) { return Frame("S 57 2"); };
        QElapsedTimer elapsed;
        elapsed.start();
        QString reply;
        QVERIFY(Link().TransactAndSettle(QStringLiteral("S 57 2\r"), reply));
        QVERIFY(elapsed.elapsed() >= 2 * MeterLink::SettleWaitMs - 10);
        QCOMPARE(reply, QStringLiteral("S 57 2"));
    }

    // USB unplugged: the port is closed at once, reported once, and opened again by the next send
    // once the meter is back.
    void unpluggedMeterIsReopened() {
        rig->app->MainPort().Close();
        QVERIFY(rig->StartMeter(7));
        QVERIFY(rig->OpenMainPort(7));
        QString reply;
        QVERIFY(Link().Transact(QStringLiteral("R 034\r"), reply));

        QSignalSpy lost(&rig->app->MainPort(), &SerialPort::DeviceLost);
        const double before = CpuSeconds();
        rig->meter->unplug();
        QTRY_VERIFY(!rig->app->MainPort().IsOpen());
        Link().TimedWait(300);
        QCOMPARE(lost.count(), 1);
        QVERIFY2(CpuSeconds() - before < 0.2, "the port kept the processor busy after the device went away");
        QVERIFY(!Link().Transact(QStringLiteral("R 034\r"), reply));

        QVERIFY(rig->meter->replug());
        QVERIFY(Link().Transact(QStringLiteral("R 034\r"), reply));
        QVERIFY(reply.startsWith(QStringLiteral("R 34 ")));
        QVERIFY(rig->app->MainPort().IsOpen());
    }
};

QTEST_MAIN(TestMeterLink)
#include "tst_meter_link.moc"
