/*
 * Checks the text rules of the link without opening a port: the checksum, which requests and typed
 * values may go out, which replies answer a request, and how received pieces become a frame. Most
 * tests are tables of plain strings fed to a single function. Only frame assembly keeps state
 * between calls, in a LinkState made fresh for each row. RequestParameterNumber also supplies the
 * number that ReplyAnswersRequest needs, so the reply test depends on its requests being valid.
 */
#include "core/link/Frames.h"

#include <QTest>

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void checksum_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checksum");
        // The checksum is the XOR of the characters up to and including the CR, as two uppercase
        // hex digits: 52, 20, 30, 35, 39 and 0D give 43.
        QTest::newRow("probe") << "R 059\r"
                               << "43";
        QTest::newRow("status") << "R 106\r"
                                << "48";
        QTest::newRow("uppercase letters") << "R 022\r"
                                           << "4F";
        QTest::newRow("stops at the first CR") << "R 059\rXYZ"
                                               << "43";
    }
    void checksum() {
        QFETCH(QString, text);
        QFETCH(QString, checksum);
        QCOMPARE(ComputeChecksum(text), checksum);
        // The text is cut just after its first CR before the digits are added, so the row with XYZ
        // also becomes a well-formed frame.
        QVERIFY(ReplyChecksumOk(text.left(text.indexOf('\r') + 1) + checksum));
    }

    void shortFrameFailsChecksum() {
        // The XOR of a lone CR is 0D, so the digits do match; the frame must fail for being too
        // short.
        QVERIFY(!ReplyChecksumOk(QStringLiteral("\r0D")));
        // Here both digits are present, but the XOR of the text is 6A, not 4E.
        QVERIFY(!ReplyChecksumOk(QStringLiteral("R 22 5\r4E")));
    }

    void requestChecks_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("parameter"); // -1: never sent
        QTest::newRow("leading zeros") << "R 022\r" << 22;
        QTest::newRow("no leading zeros") << "R 23\r" << 23;
        QTest::newRow("set") << "S 57 4\r" << 57;
        QTest::newRow("negative value") << "S 105 -20\r" << 105;
        QTest::newRow("highest parameter") << "R 800\r" << 800;
        QTest::newRow("parameter 801") << "R 801\r" << -1;
        QTest::newRow("number too long") << "R 1234\r" << -1;
        QTest::newRow("no space after letter") << "R022\r" << -1;
        // The limit of 30 counts the CR: 6 characters of "S 282 ", 23 letters and the CR. One more
        // letter makes the next row's request too long.
        QTest::newRow("30 characters") << QString("S 282 " + QString(23, 'A') + "\r") << 282;
        QTest::newRow("31 characters") << QString("S 282 " + QString(24, 'A') + "\r") << -1;
        // A CR ends a request, so one inside the value would put a second request on the line.
        QTest::newRow("second request inside") << "S 282 A\rS 57 2\r" << -1;
        QTest::newRow("line feed inside") << "S 282 A\nB\r" << -1;
        QTest::newRow("Latin-1 letter") << QString::fromUtf8("S 282 M\u00fcller\r") << 282;
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("S 282 5\u20ac\r") << -1;
    }
    void requestChecks() {
        QFETCH(QString, request);
        QFETCH(int, parameter);
        const std::optional<int> number = RequestParameterNumber(request);
        // An empty result becomes -1, which no valid request can give.
        QCOMPARE(number.value_or(-1), parameter);
    }

    // A typed value is refused before anything is sent; the message says why.
    void typedValues_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // a word of the message; empty: accepted
        QTest::newRow("number") << "12.5"
                                << "";
        QTest::newRow("Latin-1 text") << QString::fromUtf8("Halle \u00c9st \u00ff") << "";
        QTest::newRow("CR") << "5\rS 57 2"
                            << "line break";
        QTest::newRow("LF") << "5\n"
                            << "line break";
        QTest::newRow("euro sign") << QString::fromUtf8("5\u20ac") << "cannot be sent";
        // QString holds this character as two UTF-16 units, both outside Latin-1.
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("\U0001F600") << "cannot be sent";
    }
    void typedValues() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        const QString message = TypedValueRefusal(typed);
        QCOMPARE(message.isEmpty(), refusal.isEmpty());
        if (!refusal.isEmpty())
            QVERIFY2(message.contains(refusal) && message.endsWith(QLatin1String("Nothing was sent.")),
                     qPrintable(message));
        // Being sendable as single bytes is a separate question from being accepted: "5\n" passes
        // this check although its line break is refused.
        QCOMPARE(IsSingleByteText(typed), refusal != QLatin1String("cannot be sent"));
    }

    void replyValidation_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("answers");
        // The echo is compared as a number, so 022 in the request and 22 in the reply agree.
        QTest::newRow("echo without leading zeros") << "R 022\r"
                                                    << "R 22 5" << true;
        QTest::newRow("other parameter") << "R 022\r"
                                         << "R 23 5" << false;
        QTest::newRow("no value") << "R 022\r"
                                  << "R 22" << false;
        QTest::newRow("other letter") << "R 022\r"
                                      << "S 22 5" << false;
        QTest::newRow("one-digit echo") << "R 000\r"
                                        << "R 0 50.123" << true;
        QTest::newRow("three-digit echo") << "R 106\r"
                                          << "R 106 0" << true;
        QTest::newRow("set echo") << "S 57 4\r"
                                  << "S 57 4" << true;
        // "R 34 " and 26 letters make 31 characters, one more than a reply may have, though the
        // echo is right.
        QTest::newRow("31 characters") << "R 034\r" << QString("R 34 " + QString(26, 'X')) << false;
        QTest::newRow("empty") << "R 022\r"
                               << "" << false;
    }
    void replyValidation() {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(bool, answers);
        const std::optional<int> parameter = RequestParameterNumber(request);
        // QVERIFY leaves the function on failure, so the optional is not dereferenced while empty.
        QVERIFY(parameter.has_value());
        QCOMPARE(ReplyAnswersRequest(reply, request, *parameter), answers);
    }

    void frameAssembly_data() {
        QTest::addColumn<bool>("checksumDisabled");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("completeAfter"); // index of the piece that completes the frame, -1 never
        QTest::addColumn<QString>("frame");
        // Assembly only waits for two characters after the CR and does not compare them: 4F is not
        // the XOR of this text, and the frame still counts as complete.
        QTest::newRow("whole") << false << QStringList{"R 22 5\r4F"} << 0 << "R 22 5\r4F";
        QTest::newRow("split before the CR") << false << QStringList{"R 22", " 5\r4F"} << 1 << "R 22 5\r4F";
        QTest::newRow("second checksum digit missing") << false << QStringList{"R 22 5\r4"} << -1 << "";
        QTest::newRow("checksum in two pieces")
            << false << QStringList{"R 22 5\r4", "F"} << 1 << "R 22 5\r4F";
        QTest::newRow("no checksum") << true << QStringList{"R 22 5\r"} << 0 << "R 22 5\r";
        // Without a checksum the CR completes the frame, and a line feed that arrived in the same
        // piece stays in it.
        QTest::newRow("no checksum, trailing LF") << true << QStringList{"R 22 5\r\n"} << 0 << "R 22 5\r\n";
    }
    void frameAssembly() {
        QFETCH(bool, checksumDisabled);
        QFETCH(QStringList, pieces);
        QFETCH(int, completeAfter);
        QFETCH(QString, frame);
        LinkState state;
        state.ChecksumDisabled = checksumDisabled;
        int completedAt = -1;
        for (int i = 0; i < pieces.size(); ++i)
            if (AppendReceived(state, pieces[i]) && completedAt < 0)
                completedAt = i;
        QCOMPARE(completedAt, completeAfter);
        QCOMPARE(state.ReplyComplete, completeAfter >= 0);
        if (completeAfter >= 0) {
            QCOMPARE(state.RxFrame, frame);
            // The finished frame has moved to RxFrame; text left in the buffer would run into the
            // next reply.
            QVERIFY(state.RxBuffer.isEmpty());
        }
    }

    void cutAtCarriageReturn() {
        QString text = QStringLiteral("R 34 NX1\r4A");
        // Cuts in place and drops the CR with everything after it; text without a CR stays as it
        // is.
        CutAtCarriageReturn(text);
        QCOMPARE(text, QStringLiteral("R 34 NX1"));
        QString plain = QStringLiteral("R 34 NX1");
        CutAtCarriageReturn(plain);
        QCOMPARE(plain, QStringLiteral("R 34 NX1"));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
