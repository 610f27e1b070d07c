// What a save keeps, a recall takes back: every reply the link accepts is saved as a line the
// recall's check passes (replayed, or named as too long to send back), or it fails the save with its
// parameter named. Never a saved file that the recall refuses.
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"
#include "core/tables/ParameterDictionary.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

QString Reply(int parameter, const QString& value) {
    return QStringLiteral("R %1 ").arg(parameter) + value;
}

// A value as a meter could send it: numbers, words, blanks, NaN, Latin-1 letters and now and then a
// control character, as long as the whole reply still fits the link.
QString RandomValue(QRandomGenerator& random, int room) {
    // Latin-1, as the link reads the meter's bytes.
    static const QStringList pieces = [] {
        QStringList list;
        for (const char* piece :
             {"0",    "7",    "12.5", "-3",   "1E+3", "E", ".",   "+",    "-",    " ",          "  ",   "abc",
              "NaN",  "nan",  "-NaN", "Nan",  "inf",  "x", "Lo",  "ID",   "\xe4", "\xff",       "\xa0", "\t",
              "\x01", "\x7f", "\n",   "\x85", ",",    ";", "R 5", "S 57", "000",  "9999999999", "_"})
            list << QString::fromLatin1(piece);
        return list;
    }();
    // Half of them numbers, as most settings are.
    if (random.bounded(2) == 0) {
        QString number = QString::number(random.bounded(2e6) - 1e6, 'g', 1 + random.bounded(15));
        if (random.bounded(4) == 0)
            number = QStringLiteral(" ") + number + QStringLiteral(" ");
        // Now and then as long as the reply allows: its set request is one character too long.
        if (random.bounded(4) == 0)
            number = number.rightJustified(room, QLatin1Char('0'));
        return number.left(room);
    }
    QString value;
    const int length = random.bounded(4) == 0 ? room : static_cast<int>(random.bounded(room + 1));
    while (value.size() < length)
        value += pieces[static_cast<int>(random.bounded(static_cast<int>(pieces.size())))];
    return value.left(length);
}

} // namespace

class TestConfigSaveRecall : public QObject {
    Q_OBJECT

    UnitTables units;
    ParameterTables tables;
    QString parameterList = ConfigurationParameterList();
    QStringList indices = ConfigParameterIndices(parameterList);

    SavedReply Judge(const QString& reply, int parameter) const {
        return JudgeSavedReply(reply, IsTextParameter(tables, parameter), indices);
    }

    // The property for one reply; false (with the reason) when it breaks.
    bool SavedLineRecalls(const QString& reply, int parameter, SavedReplyKind& kind, QString& why) const {
        const SavedReply saved = Judge(reply, parameter);
        kind = saved.kind;
        if (saved.kind == SavedReplyKind::NoValue) {
            why = saved.why;
            return !saved.why.isEmpty();
        }
        const ConfigFileCheck check = CheckConfigLines({reply}, parameterList);
        if (!check.Passed()) {
            why = QStringLiteral("refused: ") + ConfigCheckText(check);
            return false;
        }
        if (check.tooLong.isEmpty() != (saved.kind == SavedReplyKind::Restorable)) {
            why = QStringLiteral("too long on one side only");
            return false;
        }
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(reply);
        if (!requests || RequestParameterNumber(requests->readBack) != parameter) {
            why = QStringLiteral("no read-back request");
            return false;
        }
        if (saved.kind == SavedReplyKind::Restorable && RequestParameterNumber(requests->set) != parameter) {
            why = QStringLiteral("the set request would not go out");
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() { FillUnitTablesAndDictionary(units, tables); }

    void savedReplies_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("why");
        const int restorable = static_cast<int>(SavedReplyKind::Restorable);
        const int tooLong = static_cast<int>(SavedReplyKind::TooLongToRestore);
        const int noValue = static_cast<int>(SavedReplyKind::NoValue);
        QTest::newRow("number") << 102 << "R 102 150.5" << restorable << "";
        QTest::newRow("negative with exponent") << 105 << "R 105 -1.5E-3" << restorable << "";
        QTest::newRow("leading zeros echoed") << 22 << "R 022 3" << restorable << "";
        QTest::newRow("loop ID one short of the reply")
            << 39 << Reply(39, QString(24, 'L')) << restorable << "";
        QTest::newRow("loop ID filling the reply") << 39 << Reply(39, QString(25, 'L')) << tooLong << "";
        QTest::newRow("loop ID with blanks") << 39 << "R 39 Line 4 stack B" << restorable << "";
        QTest::newRow("empty loop ID") << 39 << "R 39 " << restorable << "";
        QTest::newRow("Latin-1 loop ID") << 39 << QString::fromLatin1("R 39 Z\xfcrich") << restorable << "";
        QTest::newRow("no answer") << 102 << "" << noValue << "no answer";
        QTest::newRow("NaN") << 26 << "R 26 NaN" << noValue << "NaN";
        QTest::newRow("NaN with a sign") << 26 << "R 26 -nan" << noValue << "NaN";
        QTest::newRow("NaN for a text") << 39 << "R 39 NaN" << noValue << "NaN";
        QTest::newRow("a word that begins with nan") << 39 << "R 39 nanofilter" << restorable << "";
        QTest::newRow("text for a number") << 102 << "R 102 abc" << noValue << "not a number";
        QTest::newRow("number and a word") << 102 << "R 102 12 SCFM" << noValue << "not a number";
        QTest::newRow("no value for a number") << 102 << "R 102 " << noValue << "not a number";
        QTest::newRow("tab in a text") << 39 << "R 39 a\tb" << noValue << "it holds a control character";
        QTest::newRow("escape in a text")
            << 39 << "R 39 \x1b[2J" << noValue << "it holds a control character";
    }
    void savedReplies() {
        QFETCH(int, parameter);
        QFETCH(QString, reply);
        QFETCH(int, kind);
        QFETCH(QString, why);
        const SavedReply saved = Judge(reply, parameter);
        QCOMPARE(static_cast<int>(saved.kind), kind);
        QCOMPARE(saved.why, why);
        SavedReplyKind judged = SavedReplyKind::NoValue;
        QString broken;
        QVERIFY2(SavedLineRecalls(reply, parameter, judged, broken), qPrintable(broken));
    }

    // Any reply the link accepts, saved and checked: recalled, or named; never a refused file.
    void anyAcceptedReplyIsRecalledOrNamed() {
        QRandomGenerator random(20261215);
        std::map<SavedReplyKind, int> seen;
        int tried = 0;
        while (tried < 20000) {
            const int parameter =
                indices[static_cast<int>(random.bounded(static_cast<int>(indices.size())))].toInt();
            const QString echo = QStringLiteral("R %1 ").arg(parameter);
            const QString reply = echo + RandomValue(random, 30 - static_cast<int>(echo.size()));
            // Only what the link hands on: no CR inside, at most 30 characters, the echo right.
            if (reply.contains(QLatin1Char('\r')) ||
                !ReplyAnswersRequest(reply, QStringLiteral("R %1\r").arg(parameter, 3, 10, QLatin1Char('0')),
                                     parameter))
                continue;
            ++tried;
            SavedReplyKind kind = SavedReplyKind::NoValue;
            QString broken;
            QVERIFY2(SavedLineRecalls(reply, parameter, kind, broken),
                     qPrintable(QStringLiteral("%1: %2").arg(reply.toHtmlEscaped(), broken)));
            ++seen[kind];
        }
        // The values reached every outcome, not only the easy one.
        QVERIFY(seen[SavedReplyKind::Restorable] > 1000);
        QVERIFY(seen[SavedReplyKind::TooLongToRestore] > 100);
        QVERIFY(seen[SavedReplyKind::NoValue] > 1000);
    }

    // Whole files, written as a save writes them and read as a recall reads them.
    void savedFilesPassTheRecallsCheck() {
        QRandomGenerator random(4711);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("config.txt"));
        for (int meter = 0; meter < 50; ++meter) {
            QStringList replies;
            QList<int> tooLong;
            ConfigFileWriter writer;
            QVERIFY(writer.Open(path));
            for (const QString& index : indices) {
                const int parameter = index.toInt();
                QString reply;
                SavedReply saved;
                do {
                    const QString echo = QStringLiteral("R %1 ").arg(parameter);
                    reply = echo + RandomValue(random, 30 - static_cast<int>(echo.size()));
                    saved = Judge(reply, parameter);
                } while (reply.contains(QLatin1Char('\r')) || saved.kind == SavedReplyKind::NoValue);
                if (saved.kind == SavedReplyKind::TooLongToRestore)
                    tooLong << static_cast<int>(replies.size()) + 1;
                replies << reply;
                writer.WriteLine(reply);
            }
            QVERIFY(writer.Commit());

            const ConfigFileText file = ReadConfigFile(path);
            QVERIFY(file.opened && file.unread.isEmpty());
            QCOMPARE(file.lines, replies);
            const ConfigFileCheck check = CheckConfigFile(file, parameterList);
            QVERIFY2(check.Passed(), qPrintable(ConfigCheckText(check)));
            QCOMPARE(check.replayed, 92);
            QCOMPARE(check.tooLong, tooLong);
        }
    }
};

QTEST_GUILESS_MAIN(TestConfigSaveRecall)
#include "tst_config_save_recall.moc"
