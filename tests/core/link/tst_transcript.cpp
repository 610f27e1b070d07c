// The link's transcript: one line per frame, and never a password or the checksum that gives it away.
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/link/Transcript.h"
#include "support/TestRig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Holds the link's transcript to its masking rule at two levels. The table cases hand frames
// straight to TranscriptLine and compare the finished text. The link case sends a password set
// through Transact with a LinkTranscript hooked into the link, then reads the file back: each
// attempt has to leave one sent and one received line, both masked, whether or not Transact
// succeeded.
class TestTranscript : public QObject {
    Q_OBJECT

private slots:
    void passwordFramesAreMasked_data() {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("line");
        // The checksum covers the frame with its carriage return. Like the value it must come out
        // masked, and the number of stars is fixed at eight, so it does not follow the length of
        // the value.
        const QString set = QStringLiteral("S 24 2468\r") + ComputeChecksum(QStringLiteral("S 24 2468\r"));
        QTest::newRow("password sent") << true << set << "0.000 TX S 24 ********\\r**";
        QTest::newRow("echo with noise before it")
            << false << "#*~" + set << "0.000 RX #*~S 24 ********\\r**";
        // The x touches the R, so the command has to be found without a break before it.
        QTest::newRow("noise that is a letter") << false << "xR 24 ?\r9C"
                                                << "0.000 RX xR 24 ********\\r**";
        QTest::newRow("factory password, leading zeros") << true << "S 042 5826\r1F"
                                                         << "0.000 TX S 042 ********\\r**";
        QTest::newRow("no checksum, line feed kept") << false << "S 24 2468\r\n"
                                                     << "0.000 RX S 24 ********\\r\\n";
        QTest::newRow("read request has no value") << true << "R 024\r4D"
                                                   << "0.000 TX R 024\\r4D";
        // 124 ends in 24, so the number has to be compared as a whole.
        QTest::newRow("parameter 124 is no password") << false << "R 124 7\r0A"
                                                      << "0.000 RX R 124 7\\r0A";
        QTest::newRow("other parameters unchanged") << false << "#S 57 3\r05"
                                                    << "0.000 RX #S 57 3\\r05";
    }
    void passwordFramesAreMasked() {
        QFETCH(bool, sent);
        QFETCH(QString, frame);
        QFETCH(QString, line);
        QCOMPARE(TranscriptLine(0, sent, frame), line);
    }

    // The meter's echo of a password set, with line noise before it, over the real link.
    void noisyEchoOfAPasswordIsMasked_data() {
        QTest::addColumn<bool>("noise");
        QTest::newRow("clean echo") << false;
        QTest::newRow("noise before the echo") << true;
    }
    void noisyEchoOfAPasswordIsMasked() {
        QFETCH(bool, noise);
        TestRig rig;
        QVERIFY(rig.StartMeter(5, TestSecrets::MeterOptions()));
        if (noise) {
            emu::Faults faults;
            faults.junkParameters = {24};
            rig.meter->setFaults(faults);
        }
        QVERIFY(rig.OpenMainPort(5));
        QTemporaryDir folder;
        LinkTranscript transcript;
        QVERIFY(transcript.Open(folder.filePath(QStringLiteral("link.txt"))));
        rig.app->link.transcript = &transcript;

        QString reply;
        const QString request = QStringLiteral("S 24 ") + TestSecrets::UserPassword + QLatin1Char('\r');
        QCOMPARE(rig.app->Link().Transact(request, reply), !noise);
        // The link holds a plain pointer, so it is cleared while the transcript still exists; the
        // rig, declared earlier, outlives it.
        rig.app->link.transcript = nullptr;

        QFile file(folder.filePath(QStringLiteral("link.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // A spoilt echo makes the link try again until its attempts are used up, and each try adds
        // a TX and an RX line.
        const int attempts = noise ? MeterLink::Attempts : 1;
        QCOMPARE(lines.size(), 2 * attempts);
        int received = 0;
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(TestSecrets::UserPassword), qPrintable(line));
            // Only the end is compared, since the time varies and noise may stand before the S.
            QVERIFY2(line.endsWith(QStringLiteral("S 24 ********\\r**")), qPrintable(line));
            received += line.contains(QStringLiteral(" RX ")) ? 1 : 0;
        }
        QCOMPARE(received, attempts);
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
