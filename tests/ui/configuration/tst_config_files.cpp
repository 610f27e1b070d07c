// Configuration files: the line rules and the safe writing on their own, then the save and the
// recall from the configuration screen against the emulator, with the file chooser answered the way
// a technician answers it.
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "support/ui/ChooserDrivers.h"
#include "ui/configuration/ConfigScreenFixture.h"
#include "ui/widgets/QtPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Tests configuration files from the text of one line up to a whole save and recall on the screen.
// The early cases call the core functions with strings and temporary folders; Qt Test still runs
// initTestCase before them, wherever it stands in the class. The later cases share one screen,
// meter and settings store, and follow one path: set up the meter, arm the file chooser, queue the
// answers, click, then inspect messages, transcript and file. A recall checks the whole file
// before it sends anything, then sends line after line and ends with a refresh. ReadAll gives
// empty bytes for a file that cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns false for a short write as well as for a file that cannot be opened, and makes no
// missing folder. The file is closed on return, so the bytes are there for the code under test.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestConfigFiles : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    // Keeps the order and the repeats, since a value the meter refuses is sent several times and
    // the cases count those attempts.
    QStringList SetsSent() const {
        QStringList sets;
        for (const QString& request : f.Sent())
            if (request.startsWith(QLatin1String("S ")))
                sets << request;
        return sets;
    }

    // Chooses the file for a recall, confirms it and waits for the end.
    void Recall(const QString& path) {
        // The chooser's answer is armed before the click because the click runs the recall from
        // the choice to the closing refresh before it returns; afterwards it would come too late.
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_recall_config->click();
    }

    // After a recall, also one cut short: the screen read again and back to its live refresh.
    void VerifyRecallEnded() {
        ConfigurationScreen& s = *f.screen;
        QVERIFY(s.tmrPage.isActive());
        QVERIFY(s.lbl_wait_msg->isHidden());
        QVERIFY(s.lblParmProgress->isHidden());
        QVERIFY(!s.FormLoading);
        QCOMPARE(s.FlashOnTime, 1000);
        QCOMPARE(s.FlashOffTime, 500);
        const QStringList sent = f.Sent();
        // Stays -1 when nothing was set, so the search below then begins at index 0.
        qsizetype lastSet = -1;
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent[i].startsWith(QLatin1String("S ")))
                lastSet = i;
        // R 052 opens the screen's refresh, so it has to come after the last set. With the last
        // set at index 4 the search starts at 5; a missing R 052 gives -1, which is never greater
        // than lastSet.
        QVERIFY(sent.indexOf(QStringLiteral("R 052"), lastSet + 1) > lastSet);
    }

private slots:
    void linesOfAFile_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("set"); // empty: refused
        QTest::addColumn<QString>("readBack");
        // The set request is the line with R changed to S, and the read-back is the line without
        // its value; both get the closing CR.
        QTest::newRow("negative value") << "R 105 -20"
                                        << "S 105 -20\r"
                                        << "R 105\r";
        QTest::newRow("unit code") << "R 22 3"
                                   << "S 22 3\r"
                                   << "R 22\r";
        QTest::newRow("text value") << "R 121 Norix 1"
                                    << "S 121 Norix 1\r"
                                    << "R 121\r";
        QTest::newRow("empty line") << ""
                                    << ""
                                    << "";
        QTest::newRow("not a read reply") << "S 22 3"
                                          << ""
                                          << "";
        // The second blank is what separates the parameter from its value; without it there is
        // nothing to set.
        QTest::newRow("no second space") << "R 105"
                                         << ""
                                         << "";
        // Sent as it stands, this line would become two requests, and the second, S 57 2, is the
        // one that resets the total.
        QTest::newRow("CR inside") << "R 102 70\rS 57 2"
                                   << ""
                                   << "";
        QTest::newRow("LF inside") << "R 102 70\nS 57 2"
                                   << ""
                                   << "";
    }
    void linesOfAFile() {
        QFETCH(QString, line);
        QFETCH(QString, set);
        QFETCH(QString, readBack);
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
        // An empty set column means that no requests may come back; the early return then keeps
        // the empty optional from being read.
        QCOMPARE(requests.has_value(), !set.isEmpty());
        if (!requests)
            return;
        QCOMPARE(requests->set, set);
        QCOMPARE(requests->readBack, readBack);
    }

    // What may reach a meter: only lines of the saved list's parameters, no control character, no
    // NaN. A line that may but whose set request is too long for the link is only read back.
    void lineRefusals_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason"); // empty: may reach a meter
        // Kept apart from the reason, because a line can be too long to send and still be no fault
        // of the file.
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("unit code") << "R 22 3"
                                   << "" << false;
        // The parameter is compared as a number, so 022 and 22 name the same setting.
        QTest::newRow("three-digit index") << "R 022 3"
                                           << "" << false;
        QTest::newRow("text with a blank") << "R 39 Loop 7"
                                           << "" << false;
        // The blank after the parameter is enough: an empty value is a value, unlike the missing
        // one of "R 105".
        QTest::newRow("empty text") << "R 39 "
                                    << "" << false;
        // "R 121 " and 23 letters make 29 characters, the longest line that is still sent. One
        // letter more makes 30 and turns tooLong on, yet gives no refusal.
        QTest::newRow("longest request") << "R 121 " + QString(23, 'x') << "" << false;
        QTest::newRow("longer than a request") << "R 121 " + QString(24, 'x') << "" << true;
        QTest::newRow("300 characters") << "R 102 " + QString(294, '7') << "" << true;
        QTest::newRow("parameter not a number") << "R abc 5"
                                                << "not R <parameter> <value>" << false;
        QTest::newRow("set request") << "S 22 3"
                                     << "not R <parameter> <value>" << false;
        QTest::newRow("no value") << "R 105"
                                  << "not R <parameter> <value>" << false;
        // The parameter is what stands between the first two blanks, and here that is empty.
        QTest::newRow("two blanks") << "R  22 3"
                                    << "not R <parameter> <value>" << false;
        // Parameter 57 takes commands and is not in the saved list; the list decides, so a
        // well-formed line does not help.
        QTest::newRow("total reset") << "R 57 2"
                                     << "parameter 57 is not one" << false;
        QTest::newRow("access password") << "R 24 1234"
                                         << "parameter 24 is not one" << false;
        QTest::newRow("meter password") << "R 42 secret"
                                        << "parameter 42 is not one" << false;
        QTest::newRow("model") << QString::fromUtf8("R 59 Zürich") << "parameter 59 is not one" << false;
        QTest::newRow("NaN") << "R 26 NaN"
                             << "its value is NaN" << false;
        QTest::newRow("nan with a sign and blanks") << "R 26  -nan "
                                                    << "its value is NaN" << false;
        // The whole value has to be NaN, with or without sign and blanks; a text that begins with
        // the same letters is a plain text.
        QTest::newRow("a word beginning with nan") << "R 39 nanofilter"
                                                   << "" << false;
        QTest::newRow("control byte") << "R 102 7\x01"
                                      << "control character" << false;
        QTest::newRow("tab") << "R 39 a\tb"
                             << "control character" << false;
        // The control character is reported although the line begins like a good one with a
        // parameter from the list.
        QTest::newRow("CR inside") << "R 102 70\rS 57 2"
                                   << "control character" << false;
        // DEL, 0x7f, lies above the printable characters, so a test for codes below the blank
        // would miss it.
        QTest::newRow("DEL") << "R 39 a\x7f"
                             << "control character" << false;
        QTest::newRow("beyond single bytes") << QString::fromUtf8("R 39 Ω") << "cannot send" << false;
    }
    void lineRefusals() {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QFETCH(bool, tooLong);
        // The permitted parameters come from the same list the save writes, so what a save can
        // produce and what a recall accepts stay together.
        const QString refusal = ConfigLineRefusal(line, ConfigParameterIndices(ConfigurationParameterList()));
        QVERIFY2(reason.isEmpty() ? refusal.isEmpty() : refusal.contains(reason), qPrintable(refusal));
        QCOMPARE(ConfigLineTooLongToSend(line), tooLong);
    }

    void fileChecks_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("replayed");
        QTest::addColumn<QString>("text");
        const QString blank = QStringLiteral("cannot be recalled, it is blank: a setting is missing");
        // Blank lines after the last setting are ignored: five lines are counted, two are replayed
        // and the check passes.
        QTest::newRow("blank lines at the end")
            << QStringList{"R 22 3", "R 102 77", "", "  ", ""} << true << 2 << "";
        // Between settings a blank line is a fault of its own, named by its number from 1, and it
        // does not count as replayed.
        QTest::newRow("blank lines between") << QStringList{"R 22 3", "", "   ", "R 102 77"} << false << 2
                                             << "line 2 " + blank + "\nline 3 " + blank;
        QTest::newRow("blank first line") << QStringList{"", "R 22 3"} << false << 1 << "line 1 " + blank;
        QTest::newRow("empty file") << QStringList() << false << 0 << "the file holds no line to recall";
        QTest::newRow("blank lines only")
            << QStringList{"", ""} << false << 0 << "the file holds no line to recall";
        // replayed counts the lines that are not blank, faulty ones included, hence 3 of 4. For a
        // parameter outside the list the text ends in dots and does not show the value.
        QTest::newRow("bad lines named")
            << QStringList{"R 22 3", "R 57 2", "", "R abc 5"} << false << 3
            << "line 2 cannot be recalled, parameter 57 is not one a configuration file holds: R 57 ...\n"
               "line 3 " +
                   blank +
                   "\n"
                   "line 4 cannot be recalled, it is not R <parameter> <value>: R abc 5";
        QTest::newRow("NaN value") << QStringList{"R 22 3", "R 26 NaN"} << false << 2
                                   << "line 2 cannot be recalled, its value is NaN: R 26 NaN";
        // Enough for a message box and a terminal: the first few, then a count.
        QStringList many{"R 22 3"};
        // 900 faulty lines after one good line: 901 are not blank, five are named and 900 - 5 =
        // 895 are left for the closing count. Each quotation is cut to 40 characters, which is why
        // it ends at "goe...".
        for (int i = 0; i < 900; ++i)
            many << "X,Y," + QString::number(i) + ",a line of some other file that goes on for a while";
        QTest::newRow("a wrong file's many lines") << many << false << 901
                                                   << "line 2 cannot be recalled, it is not R <parameter> "
                                                      "<value>: X,Y,0,a line of some other file that goe...\n"
                                                      "line 3 cannot be recalled, it is not R <parameter> "
                                                      "<value>: X,Y,1,a line of some other file that goe...\n"
                                                      "line 4 cannot be recalled, it is not R <parameter> "
                                                      "<value>: X,Y,2,a line of some other file that goe...\n"
                                                      "line 5 cannot be recalled, it is not R <parameter> "
                                                      "<value>: X,Y,3,a line of some other file that goe...\n"
                                                      "line 6 cannot be recalled, it is not R <parameter> "
                                                      "<value>: X,Y,4,a line of some other file that goe...\n"
                                                      "and 895 more lines that cannot be recalled";
        // A value too long to send back is named at its line, and the rest still recalls.
        QTest::newRow("a value too long to send")
            << QStringList{"R 22 3", "R 39 " + QString(25, 'L'), "R 102 7"} << true << 3 << "";
    }
    void fileChecks() {
        QFETCH(QStringList, lines);
        QFETCH(bool, passed);
        QFETCH(int, replayed);
        QFETCH(QString, text);
        const ConfigFileCheck check = CheckConfigLines(lines, ConfigurationParameterList());
        QCOMPARE(check.Passed(), passed);
        QCOMPARE(check.lines, lines.size());
        QCOMPARE(check.replayed, replayed);
        // A passed check has no refusal text to compare, so the text column stays empty in those
        // rows.
        if (!passed)
            QCOMPARE(ConfigCheckText(check), text);
        // The list of faults is itself limited, not just the text made from it, so a long wrong
        // file cannot make it grow.
        QVERIFY(check.faults.size() <= NamedConfigFaults);
    }

    // A file no configuration file can be is refused before it is read whole, at any size.
    void wrongFilesRefusedUnread_data() {
        // Holds megabytes; 0 selects the small file with too many lines.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("unread");
        QTest::newRow("1 MB")
            << qint64(1)
            << QStringLiteral(
                   "the file is far larger than a configuration file (1048576 bytes); it was not read");
        // The message gives the exact size, 10 * 1024 * 1024 = 10485760, so the test file has to
        // be exactly that long.
        QTest::newRow("10 MB")
            << qint64(10)
            << QStringLiteral(
                   "the file is far larger than a configuration file (10485760 bytes); it was not read");
        QTest::newRow("lines beyond count")
            << qint64(0)
            << QStringLiteral(
                   "the file has more than 1000 lines, far more than a configuration file; it was not read");
    }
    void wrongFilesRefusedUnread() {
        QFETCH(qint64, bytes);
        QFETCH(QString, unread);
        QTemporaryDir folder;
        const QString path = folder.filePath("wrong.txt");
        // Megabytes of a log's lines, or a small file of too many short ones.
        const QByteArray line =
            bytes > 0 ? QByteArray("2026-12-14 23:05:01,49.874,21.5,12351.2\r\n") : QByteArray("R 22 3\n");
        QByteArray content;
        // The short line has 7 bytes, so with the limit of 1000 lines this is 2 * 1000 * 7 = 14000
        // bytes, or 2000 lines: far below a megabyte, so that the line count alone causes the
        // refusal.
        const qint64 size = bytes > 0 ? bytes * 1024 * 1024 : 2 * MaxConfigFileLines * line.size();
        while (content.size() < size)
            content += line;
        // The loop adds whole lines and can run past the size; the cut brings the content back to
        // the byte count in the expected message.
        content.truncate(size);
        QVERIFY(WriteAll(path, content));

        const ConfigFileText file = ReadConfigFile(path);
        // Opened and unread together mark a file that could be opened but was turned away; its
        // lines stay empty, so nothing of it can be replayed by mistake.
        QVERIFY(file.opened);
        QCOMPARE(file.unread, unread);
        QVERIFY(file.lines.isEmpty());
        // The check takes over the reason given while reading, and the user gets that text
        // unchanged.
        const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList());
        QVERIFY(!check.Passed());
        QCOMPARE(ConfigCheckText(check), unread);
    }

    // The refusal of a wrong file as the technician sees it: a box that fits a laptop's screen, even
    // for a file of long lines.
    void refusalFitsTheScreen() {
        QStringList lines;
        // The control character makes each of the 900 lines a fault, and 249 digits without a
        // blank give the box no natural place to wrap the text.
        for (int i = 0; i < 900; ++i)
            lines << "R 102 " + QString(249, QLatin1Char(i % 2 ? '6' : '7')) + "\x01";
        const ConfigFileCheck check = CheckConfigLines(lines, ConfigurationParameterList());
        QSize shown;
        QTimer look;
        // MsgBox does not return while its box is open, so a timer running inside the box's event
        // loop has to measure and close it.
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Until the box is visible its size is not settled; the timer then simply looks again
            // 10 ms later.
            if (box == nullptr || !box->isVisible())
                return;
            // The frame includes title bar and borders, which take room on the screen too. It is
            // measured before accept closes the box.
            shown = box->frameGeometry().size();
            box->accept();
        });
        look.start();
        QtPrompts prompts;
        prompts.MsgBox("Error detected while reading the file", MsgButtons::Ok, MsgIcon::None, {},
                       ConfigCheckText(check));
        look.stop();
        // A QSize is invalid until it is set, so this fails if the timer never found the box.
        QVERIFY(shown.isValid());
        QVERIFY2(shown.width() <= 1366 && shown.height() <= 700,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    }

    void readBackConfirms_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("confirms");
        // The difference of 0.1 is 0.5 % of 20, so the meter's rounding is accepted; in the next
        // row 5 of 20 is 25 %.
        QTest::newRow("within 1 %") << "R 105 -20"
                                    << "R 105 -20.1" << true;
        QTest::newRow("beyond 1 %") << "R 105 -20"
                                    << "R 105 -25" << false;
        // The limit itself still confirms: a difference of 1 on a value of 100.
        QTest::newRow("exactly 1 %") << "R 102 100"
                                     << "R 102 101" << true;
        // One percent of zero is zero, so a file value of 0 is confirmed by 0 and by no small
        // remainder.
        QTest::newRow("zero against a trace") << "R 26 0"
                                              << "R 26 0.001" << false;
        QTest::newRow("zero against zero") << "R 26 0"
                                           << "R 26 0" << true;
        // Text turned into a number could come out as 0 and seem to match; a number is confirmed
        // by a number alone. The row "text against a number" checks the other direction.
        QTest::newRow("zero against a text") << "R 26 0"
                                             << "R 26 abc" << false;
        QTest::newRow("same text") << "R 39 Loop 7"
                                   << "R 39 Loop 7" << true;
        QTest::newRow("other text") << "R 121 Norix"
                                    << "R 121 Other" << false;
        QTest::newRow("other text, not Latin") << QString::fromUtf8("R 39 Zürich") << "R 39 NXM-100" << false;
        QTest::newRow("text against a number") << "R 39 abc"
                                               << "R 39 0" << false;
        // An empty reply confirms nothing, not even a zero.
        QTest::newRow("no reply") << "R 26 0"
                                  << "" << false;
    }
    void readBackConfirms() {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QFETCH(bool, confirms);
        QCOMPARE(ReadBackConfirms(line, reply), confirms);
    }

    // The reader's lines: a CR LF ends a line wherever the cut of an over-long line falls.
    void readerLines_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        // Lengths on both sides of the reader's limit of 255 characters. At 255 the CR LF comes
        // just after the cut and must not yield an empty line; at 256 the last x is dropped. In
        // each case R 22 3 has to be the second line.
        for (const int length : {253, 254, 255, 256}) {
            const QString line = "R 39 " + QString(length - 5, 'x');
            QTest::addRow("%d characters, CR LF", length)
                << (line.toLatin1() + "\r\nR 22 3\r\n") << QStringList{line.left(255), "R 22 3"};
        }
        // A CR ends a line only together with LF. Kept inside the line, it is seen by the later
        // check and refused there.
        QTest::newRow("lone CR kept")
            << QByteArray("R 39 a\rb\r\nR 22 3") << QStringList{"R 39 a\rb", "R 22 3"};
        // "R 39 " and 249 letters are 254 characters, so the CR is the 255th and last one kept. As
        // no LF follows it, it is part of the text, and "yy" is skipped up to the real line end.
        QTest::newRow("CR at the cut, no LF")
            << QByteArray("R 39 " + QByteArray(249, 'x') + "\ryy\r\nR 22 3\r\n")
            << QStringList{"R 39 " + QString(249, 'x') + "\r", "R 22 3"};
        QTest::newRow("LF only") << QByteArray("R 22 3\nR 102 7\n") << QStringList{"R 22 3", "R 102 7"};
    }
    void readerLines() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QTemporaryDir folder;
        const QString path = folder.filePath("lines.txt");
        QVERIFY(WriteAll(path, file));
        ConfigFileReader reader;
        QVERIFY(reader.Open(path));
        QStringList read;
        QString line;
        while (reader.NextLine(line))
            read << line;
        QCOMPARE(read, lines);
    }

    void proposedPath() {
        // A path stored earlier wins; the user name and the home folder count only when there is
        // none.
        QCOMPARE(ProposedConfigPath("/data/meter7.txt", "tech", "/home/tech"), QString("/data/meter7.txt"));
#ifdef Q_OS_WIN
        // On Windows the path is built from the user name and the home argument is not used;
        // elsewhere it is the other way round.
        QCOMPARE(ProposedConfigPath({}, "tech", "ignored"),
                 QString("c:\\users\\tech\\Documents\\config.txt"));
#else
        QCOMPARE(ProposedConfigPath({}, "tech", "/home/tech"), QString("/home/tech/Documents/config.txt"));
#endif
    }

    // Until the commit the previous file stays as it was: a save cut short loses nothing.
    void writerReplacesOnlyAtCommit() {
        QTemporaryDir folder;
        const QString path = folder.filePath("config.txt");
        QVERIFY(WriteAll(path, "R 22 1\r\n"));
        {
            // This writer leaves its scope without Commit, which must discard the new text and
            // leave the old file as it was.
            ConfigFileWriter cut;
            QVERIFY(cut.Open(path));
            cut.WriteLine("R 22 3");
        }
        QCOMPARE(ReadAll(path), QByteArray("R 22 1\r\n"));
        ConfigFileWriter whole;
        QVERIFY(whole.Open(path));
        whole.WriteLine("R 22 3");
        // An empty line is written too, as a bare CR LF; hence the two line ends at the close of
        // the expected bytes.
        whole.WriteLine({});
        QVERIFY(whole.Commit());
        QCOMPARE(ReadAll(path), QByteArray("R 22 3\r\n\r\n"));
        // After one dropped and one committed writer the folder holds the target alone, with no
        // temporary file left over.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"config.txt"});

        ConfigFileWriter nowhere;
        // Open creates no folder: a missing one is a failure with a text. Making the folder is
        // left to the screen, which asks first.
        QVERIFY(!nowhere.Open(folder.filePath("missing/config.txt")));
        QVERIFY(!nowhere.ErrorText().isEmpty());
    }

    void initTestCase() {
        QVERIFY(f.Prepare());
        // Replaces the password set by Prepare, and has to come before Open: with this code the
        // screen shows the frame that is checked below.
        f.App().run.EnteredPassword = TestSecrets::SaveRestoreCode;
        // The page timer is left running here, because the recall cases check that it is active at
        // the end. Live reads can therefore stand in the transcript, and the cases search it or
        // filter the sets instead of comparing it whole.
        QVERIFY(f.Open());
        QVERIFY(f.screen->frmLevel2Password->isVisible());
    }
    void cleanupTestCase() {
        f.Close();
    }
    void init() {
        f.Silence(false);
        f.rig->prompts = ScriptedPrompts();
        // Recalls change these three settings, so each case starts from known values; expected
        // texts such as "NorixMeter=R 102 100" and "NorixMeter=R 105 -10" rest on them.
        f.rig->meter->setValue(102, "100");
        f.rig->meter->setValue(103, "1");
        f.rig->meter->setValue(105, "-10");
        f.rig->meter->clearTranscript();
    }

    void saveIntoANewFolder() {
        // Neither of the two folder levels exists yet, and one has a blank in its name; a single
        // Yes has to create both.
        const QString path = f.rig->folder.filePath("saved/meter 7/config.txt");
        AnswerFileChooser(f.screen, f.App(), path);
        // The answers are used in order: Ok for the save, then Yes for the new folder.
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok, MsgAnswer::Yes};
        f.screen->Command_save_config->click();

        const ScriptedPrompts& prompts = f.rig->prompts;
        QCOMPARE(prompts.Messages(), (QStringList{"Saving configuration to " + path + " ?",
                                                  "Directory Does Dot Exist, Create a new one?"}));
        QCOMPARE(prompts.shown[0].title, QString("Tavrin NorixView"));
        QCOMPARE(prompts.shown[0].buttons, MsgButtons::OkCancel);
        QCOMPARE(prompts.shown[1].buttons, MsgButtons::YesNo);

        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.endsWith("\r\n"));
        // Without the last CR LF the split gives no empty piece at the end. The other pieces keep
        // their CR, so the loop expects one on each line but the last.
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        const QStringList indices = ConfigParameterIndices(f.screen->ParameterList);
        QCOMPARE(indices.size(), 92);
        QCOMPARE(lines.size(), 92);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]);
            // The list writes an index with three digits, such as 022, while the meter's reply has
            // none of the leading zeros; toInt takes them off, giving "R 22 ". The order of the
            // file is the order of the list.
            QVERIFY2(line.startsWith("R " + QString::number(indices[i].toInt()) + " "), qPrintable(line));
            QVERIFY2(i == lines.size() - 1 || line.endsWith('\r'), qPrintable(line));
        }
        QCOMPARE(QString::fromLatin1(lines[indices.indexOf("102")]), QString("R 102 100\r"));
        // A finished save stores its path, which ProposedConfigPath then prefers over the
        // Documents folder.
        QCOMPARE(f.rig->settings.GetSetting("Configuration", "Filename"), path);
        QVERIFY(f.screen->lblParmProgress->isHidden());
    }

    // Exit ends the program at once, in whatever wait it comes: while the save reads the meter no
    // temporary file may stand (or be open) beside the previous configuration.
    void nothingBesideTheFileWhileTheMeterIsRead() {
        const QString folder = f.rig->folder.filePath("kept");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/config.txt";
        QVERIFY(WriteAll(path, "R 22 1\r\n"));
        QStringList besideDuringReads;
        bool looked = false;
        QTimer look;
        look.setInterval(5);
        connect(&look, &QTimer::timeout, this, [&] {
            // Looks once, and not before the progress label shows that settings are being read; an
            // earlier look would find a clean folder and prove nothing.
            if (looked || f.screen->lblParmProgress->isHidden() ||
                !f.screen->lblParmProgress->text().startsWith("Saving parm"))
                return;
            looked = true;
            besideDuringReads = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            // The previous configuration is meant to be there, so it is taken out and whatever
            // remains is a stray file.
            besideDuringReads.removeOne("config.txt");
#ifdef Q_OS_LINUX
            // A file without a name shows only among the open files.
            for (const QFileInfo& open :
                 QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (open.symLinkTarget().startsWith(folder))
                    besideDuringReads << "open: " + open.symLinkTarget();
#endif
        });
        look.start();
        emu::Faults slow;
        slow.delayMs = 10; // each read waits long enough for a look
        f.rig->meter->setFaults(slow);
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();
        look.stop();

        // Without a look during the reads the empty list would mean nothing.
        QVERIFY(looked);
        QVERIFY2(besideDuringReads.isEmpty(), qPrintable(besideDuringReads.join(", ")));
        // The file written at the end has replaced the old one under its name, with hidden files
        // counted too; 92 line ends show that it is the new content.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.txt"});
        QCOMPARE(ReadAll(path).count("\r\n"), 92);
    }

    void cancelledSaveWritesNothing() {
        const QString path = f.rig->folder.filePath("declined/config.txt");
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Cancel};
        f.screen->Command_save_config->click();

        QCOMPARE(f.rig->prompts.Messages(), QStringList{"Saving configuration to " + path + " ?"});
        // The folder question comes after this confirmation, so a declined save must not have
        // created the folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        QVERIFY(!f.Sent().contains("R 022"));
    }

    void recallSetsAndReadsBackEachLine() {
        const QString path = f.rig->folder.filePath("recall.txt");
        // The values differ from those init sets (100, -10 and 1), so a match afterwards can only
        // come from the recall.
        QVERIFY(WriteAll(path, "R 102 77\r\nR 105 -20\r\nR 103 2.5\r\n"));
        Recall(path);

        QCOMPARE(f.rig->prompts.Messages(),
                 QStringList{"Recall configuration from " + path +
                             " ?  **Current configuration data will be overwritten**"});
        QCOMPARE(f.rig->prompts.shown[0].title, QString("Tavrin NorixView"));
        const QStringList sent = f.Sent();
        // Requests from before the replay may stand in front, so the exchange is looked up and not
        // expected at index 0.
        const qsizetype first = sent.indexOf("S 102 77");
        QVERIFY(first >= 0);
        // Each set is followed at once by its own read, in the order of the file; the next line
        // waits until the one before has been read back.
        QCOMPARE(sent.mid(first, 6),
                 (QStringList{"S 102 77", "R 102", "S 105 -20", "R 105", "S 103 2.5", "R 103"}));
        QCOMPARE(f.rig->meter->value(105), std::string("-20"));
        VerifyRecallEnded();
        // The box shows the recalled value because the closing refresh read it from the meter
        // again.
        QVERIFY2(f.screen->Text_hiflolmt->text().startsWith("77"),
                 qPrintable(f.screen->Text_hiflolmt->text()));
    }

    void recallCutShortOrRefused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        const QString readError = QStringLiteral("Error detected while reading the file");
        // A file that fails its check sends nothing at all, whichever line fails.
        QTest::newRow("fifth line resets the total")
            << QByteArray("R 102 77\r\nR 103 2\r\nR 105 -20\r\nR 104 60\r\nR 57 2\r\nR 102 88\r\n")
            << QStringList() << readError
            << "line 5 cannot be recalled, parameter 57 is not one a configuration file holds: R 57 ...";
        // The CR appears as \x0d in the detail, so the user can see what is wrong and the text
        // does not break there.
        QTest::newRow("CR inside a line")
            << QByteArray("R 102 77\rS 57 2\r\nR 103 2\r\n") << QStringList() << readError
            << "line 1 cannot be recalled, it holds a control character: R 102 77\\x0dS 57 2";
        QTest::newRow("no second space")
            << QByteArray("R 103 2\r\nR 102\r\n") << QStringList() << readError
            << "line 2 cannot be recalled, it is not R <parameter> <value>: R 102";
        // A wrong file of any size: refused unread, or with its first few lines named.
        QTest::newRow("10 MB wrong file")
            << QByteArray(10 * 1024 * 1024, 'R') << QStringList() << readError
            << "the file is far larger than a configuration file (10485760 bytes); it was not read";
        QByteArray manyBad;
        // The 900 lines stay under the reader's limit of 1000, so this file is read and its faults
        // are named, five of them, with 895 counted.
        for (int i = 0; i < 900; ++i)
            manyBad += "Flow," + QByteArray::number(i) + ",49.87\r\n";
        QTest::newRow("900 wrong lines")
            << manyBad << QStringList() << readError
            << "line 1 cannot be recalled, it is not R <parameter> <value>: Flow,0,49.87\n"
               "line 2 cannot be recalled, it is not R <parameter> <value>: Flow,1,49.87\n"
               "line 3 cannot be recalled, it is not R <parameter> <value>: Flow,2,49.87\n"
               "line 4 cannot be recalled, it is not R <parameter> <value>: Flow,3,49.87\n"
               "line 5 cannot be recalled, it is not R <parameter> <value>: Flow,4,49.87\n"
               "and 895 more lines that cannot be recalled";
        QTest::newRow("NaN value") << QByteArray("R 102 77\r\nR 26 NaN\r\n") << QStringList() << readError
                                   << "line 2 cannot be recalled, its value is NaN: R 26 NaN";
        QTest::newRow("empty file") << QByteArray() << QStringList() << readError
                                    << "the file holds no line to recall";
        // A blank line is a setting an old save could not read: the file lacks it.
        QTest::newRow("blank line between settings")
            << QByteArray("R 102 77\r\n\r\nR 103 2\r\n") << QStringList() << readError
            << "line 2 cannot be recalled, it is blank: a setting is missing";
        // An editor's blank lines at the end are no lines.
        QTest::newRow("blank lines at the end")
            << QByteArray("R 102 77\r\nR 103 2\r\n\r\n  \r\n") << QStringList{"S 102 77", "S 103 2"} << ""
            << "";
        // A line too long for one request is never sent; it is named, and the others go on.
        const QString tooLong = "R 102 7" + QString(40, '0');
        // "R 102 7" and 40 zeros are 47 characters: short enough to be read whole, but beyond the
        // 29 that fit a request. The setting is still read back, which gives the meter's 100 in
        // the message.
        QTest::newRow("too long for a request")
            << QByteArray(tooLong.toLatin1() + "\r\nR 103 2\r\n") << QStringList{"S 103 2"}
            << "Error in setting data into Norix Meter.\r\nFile=" + tooLong + "     NorixMeter=R 102 100"
            << "The value is too long to be sent to the meter; it was not sent.";
        const QString cut = "R 102 " + QString(249, '7'); // the reader's 255 characters of it
        // The reader keeps 6 + 249 = 255 characters and drops the rest up to the line end. If it
        // went on reading there, "R 57 2" could turn into a line of its own.
        QTest::newRow("rest of an over-long line")
            << QByteArray("R 102 " + QByteArray(300, '7') + "R 57 2\r\nR 103 2\r\n") << QStringList{"S 103 2"}
            << "Error in setting data into Norix Meter.\r\nFile=" + cut + "     NorixMeter=R 102 100"
            << "The value is too long to be sent to the meter; it was not sent.";
        // Three attempts, each with its read-back, then a message with both values; the following
        // line is still sent.
        QTest::newRow("value the meter keeps refusing")
            << QByteArray("R 105 abc\r\nR 102 77\r\n")
            << QStringList{"S 105 abc", "S 105 abc", "S 105 abc", "S 102 77"}
            << "Error in setting data into Norix Meter.\r\nFile=R 105 abc     NorixMeter=R 105 -10"
            << "";
        // A text is confirmed only by the same text.
        QTest::newRow("text the meter keeps")
            << QByteArray("R 39 Zurich\r\n") << QStringList(3, "S 39 Zurich")
            << "Error in setting data into Norix Meter.\r\nFile=R 39 Zurich     NorixMeter=R 39 NXM-100"
            << "";
    }
    void recallCutShortOrRefused() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, sets);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        f.rig->meter->setValue(39, "NXM-100"); // pinned: the meter ignores what is set
        const QString path = f.rig->folder.filePath("recall.txt");
        QVERIFY(WriteAll(path, file));
        Recall(path);
        // Undone before the checks, since a failed check leaves the function at once and parameter
        // 39 would stay pinned for later cases.
        f.rig->meter->resumeLive(39);

        // The first message is the confirmation, so what follows it is compared. This also makes
        // sure that shown[1] exists before its detail is read.
        QCOMPARE(f.rig->prompts.Messages().mid(1), message.isEmpty() ? QStringList() : QStringList{message});
        if (!detail.isEmpty())
            QVERIFY2(f.rig->prompts.shown[1].detail.startsWith(detail),
                     qPrintable(f.rig->prompts.shown[1].detail));
        // A refusal names a few lines at most, whatever the file holds.
        if (message == QLatin1String("Error detected while reading the file"))
            QVERIFY(f.rig->prompts.shown[1].detail.count(QLatin1Char('\n')) <= NamedConfigFaults);
        QCOMPARE(SetsSent(), sets);
        // A file without an expected set was refused in the check, so the screen must not have
        // been disturbed; otherwise the recall has to have ended with its refresh.
        if (sets.isEmpty()) {
            // Nothing happened: the screen never left its live refresh.
            QVERIFY(f.screen->tmrPage.isActive());
            QVERIFY(f.screen->lblParmProgress->isHidden());
        } else {
            VerifyRecallEnded();
        }
    }

    // The busy pointer stays until the recall's closing refresh has read every setting again.
    void recallBusyUntilTheScreenIsReadAgain() {
        const QString path = f.rig->folder.filePath("recall.txt");
        QVERIFY(WriteAll(path, "R 102 77\r\n"));
        bool replayed = false;
        int refreshLooks = 0;
        int refreshLooksBusy = 0;
        QTimer look;
        look.setInterval(2);
        connect(&look, &QTimer::timeout, this, [&] {
            // The progress label is visible during the replay. Once it has been seen and is hidden
            // again, the closing refresh is under way, and the looks counted below fall into that
            // phase.
            if (!f.screen->lblParmProgress->isHidden()) {
                replayed = true;
                return;
            }
            // The label alone does not prove a replay; the set must have reached the meter as well
            // before a look counts.
            if (!replayed || !f.Sent().contains("S 102 77"))
                return;
            ++refreshLooks;
            // The busy pointer is an override cursor of the whole application, so it can be asked
            // for without knowing the widget.
            if (QGuiApplication::overrideCursor())
                ++refreshLooksBusy;
        });
        look.start();
        emu::Faults slow;
        slow.delayMs = 10; // each read of the refresh waits long enough for a look
        f.rig->meter->setFaults(slow);
        Recall(path);
        look.stop();

        // Guards the comparison that follows: with no look at all, 0 would equal 0 and pass.
        QVERIFY(refreshLooks > 0);
        QCOMPARE(refreshLooksBusy, refreshLooks);
        // When the click returns the pointer has to be back to normal; one left on the cursor
        // stack would stay for the whole program.
        QVERIFY(!QGuiApplication::overrideCursor());
        VerifyRecallEnded();
    }

    // A read without a value makes no copy of the meter: the save fails, the previous file stays and
    // the stored path still names the last file written.
    void saveWithoutAValueKeepsThePreviousFile_data() {
        QTest::addColumn<QList<int>>("muted");
        QTest::addColumn<QList<int>>("nan");
        QTest::addColumn<QString>("text102"); // what the meter answers for 102, when not a number
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("detail");
        const QString unanswered = "The meter did not answer every read; the configuration was not saved to ";
        const QString withoutValue =
            "The meter did not give a value for every setting; the configuration was not saved to ";
        // Parameters without an answer are collected over the whole save and named together, so
        // the save does not stop at the first one, 105.
        QTest::newRow("reads unanswered") << QList<int>{105, 440} << QList<int>() << "" << unanswered
                                          << "No answer for parameters 105, 440";
        QTest::newRow("NaN") << QList<int>() << QList<int>{26} << "" << withoutValue
                             << "No value for parameters 026 (NaN)";
        // The meter does answer here, but with dashes where a number belongs, so the setting
        // counts as having no value.
        QTest::newRow("not a number") << QList<int>() << QList<int>() << "----" << withoutValue
                                      << "No value for parameters 102 (not a number)";
        // With both kinds of failure the message speaks of the missing answers, while the detail
        // lists each kind on a line of its own.
        QTest::newRow("both") << QList<int>{22} << QList<int>{26} << "" << withoutValue
                              << "No answer for parameters 022\nNo value for parameters 026 (NaN)";
    }
    void saveWithoutAValueKeepsThePreviousFile() {
        QFETCH(QList<int>, muted);
        QFETCH(QList<int>, nan);
        QFETCH(QString, text102);
        QFETCH(QString, error);
        QFETCH(QString, detail);
        const QString path = f.rig->folder.filePath("kept-on-failure.txt");
        const QString previous = f.rig->folder.filePath("previous.txt");
        // The stored path differs from the chosen one on purpose; if both were the same, a wrongly
        // stored path would go unnoticed.
        f.rig->settings.SaveSetting("Configuration", "Filename", previous);
        QVERIFY(WriteAll(path, "R 22 1\r\n"));
        emu::Faults faults;
        faults.mutedParameters = std::set<int>(muted.begin(), muted.end());
        faults.nanParameters = std::set<int>(nan.begin(), nan.end());
        f.rig->meter->setFaults(faults);
        if (!text102.isEmpty())
            f.rig->meter->setValue(102, text102.toStdString());
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();
        // The faults and the pinned 102 are removed before the checks, because a failed check ends
        // the function and would hand them on to the next case.
        f.rig->meter->setFaults(emu::Faults());
        f.rig->meter->resumeLive(102);

        const ScriptedPrompts& prompts = f.rig->prompts;
        // The confirmation and the failure, nothing else; the checks of shown[1] below depend on
        // there being two.
        QCOMPARE(prompts.Messages().size(), 2);
        QCOMPARE(prompts.shown[1].text, error + path);
        QCOMPARE(prompts.shown[1].detail, detail);
        // The old single line is still there: the failed save did not even replace it with the
        // values it could read.
        QCOMPARE(ReadAll(path), QByteArray("R 22 1\r\n"));
        QCOMPARE(f.rig->settings.GetSetting("Configuration", "Filename"), previous);
        QVERIFY(f.screen->lblParmProgress->isHidden());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A loop ID that fills the meter's reply is saved, and said to be beyond a recall; the recall
    // then names that line and replays the others. A meter that already holds it needs nothing.
    void loopIdFillingTheReply_data() {
        QTest::addColumn<bool>("meterHoldsIt");
        QTest::newRow("meter holds another ID") << false;
        QTest::newRow("meter holds the same ID") << true;
    }
    void loopIdFillingTheReply() {
        QFETCH(bool, meterHoldsIt);
        const std::string loopId = "Boiler house 3 line 7 FT2"; // 25 characters: a 30-character reply
        QCOMPARE(loopId.size(), std::size_t(25));
        f.rig->meter->setValue(39, loopId);
        const QString path = f.rig->folder.filePath("loop-id.txt");
        // Both rows use the same path; without the removal a file from the first row could pass
        // for the second row's save.
        QFile::remove(path);
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();

        // The save counts as done, so the path is stored as usual; the second message only warns
        // of the value: "R 39 " and 25 characters make 30, one more than a request can hold.
        QCOMPARE(f.rig->prompts.Messages(),
                 (QStringList{"Saving configuration to " + path + " ?",
                              "The configuration was saved to " + path +
                                  "; parameter 39's value is too long to be restored by a file."}));
        QCOMPARE(f.rig->settings.GetSetting("Configuration", "Filename"), path);
        const QStringList saved = QString::fromLatin1(ReadAll(path)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(saved.size(), 92);
        QVERIFY(saved.contains("R 39 " + QString::fromStdString(loopId)));

        // A few of its lines around the long one: the whole file takes half a minute to replay.
        const QStringList kept{saved[0],
                               saved[ConfigParameterIndices(f.screen->ParameterList).indexOf("039")],
                               saved[ConfigParameterIndices(f.screen->ParameterList).indexOf("102")]};
        // The lines are joined with CR LF and the last one gets its own, so the shortened file has
        // the form of a saved one.
        QVERIFY(WriteAll(path, (kept.join("\r\n") + "\r\n").toLatin1()));
        // The meter's present ID decides the outcome: an equal one is confirmed by the read-back
        // although nothing was sent, another one gives the message.
        f.rig->meter->setValue(39, meterHoldsIt ? loopId : std::string("NXM-100"));
        f.rig->meter->clearTranscript();
        f.rig->prompts = ScriptedPrompts();
        Recall(path);
        f.rig->meter->resumeLive(39);

        // mid(1) drops the R, so "R 102 100" becomes "S 102 100". The long line between the two
        // has no set at all.
        QCOMPARE(SetsSent(), (QStringList{"S" + kept[0].mid(1), "S" + kept[2].mid(1)}));
        // The long line is read back even though it was not sent; that reply is what tells whether
        // a message is due.
        QVERIFY(f.Sent().contains("R 39"));
        const QStringList messages = f.rig->prompts.Messages().mid(1);
        if (meterHoldsIt) {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        } else {
            QCOMPARE(messages, QStringList{"Error in setting data into Norix Meter.\r\nFile=" + kept[1] +
                                           "     NorixMeter=R 39 NXM-100"});
            QCOMPARE(f.rig->prompts.shown[1].detail,
                     QString("The value is too long to be sent to the meter; it was not sent."));
        }
        VerifyRecallEnded();
    }
};

QTEST_MAIN(TestConfigFiles)
#include "tst_config_files.moc"
