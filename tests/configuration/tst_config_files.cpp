// Configuration files: the line rules and the safe writing on their own, then the save and the
// recall from the configuration screen against the emulator, with the file chooser answered the way
// a technician answers it.
#include "configuration/ConfigFile.h"
#include "configuration/ConfigScreenFixture.h"
#include "support/ChooserDrivers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A file that cannot be opened reads as empty, so callers compare against non-empty content, where
// a missing file fails like a wrong one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opened without the Text flag, so the CR LF pairs in the tests reach the disk exactly as written
// on every platform. A short write counts as failure.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// All tests share one fixture and one open screen: initTestCase opens it, and init puts the meter
// values, prompts and transcript back before each test function and each data row. A test may
// therefore change the meter but must not leave the screen in another state.
class TestConfigFiles : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    // Keeps the order and the repeats of the set requests, so a retried line shows up once per
    // attempt. Since init clears the transcript, only the current row's sets are counted.
    QStringList SetsSent() const {
        QStringList sets;
        for (const QString& request : f.Sent())
            if (request.startsWith(QLatin1String("S ")))
                sets << request;
        return sets;
    }

    // Chooses the file for a recall, confirms it and waits for the end.
    void Recall(const QString& path) {
        // The chooser and the message answer must both be arranged before the click, because
        // click() runs the whole recall and returns only when it is over.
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
        // Stays -1 when the recall sent no set at all; the search below then starts at the first
        // request, so the same check serves a file refused on its first line.
        qsizetype lastSet = -1;
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent[i].startsWith(QLatin1String("S ")))
                lastSet = i;
        // A missing read gives -1, which is not greater than lastSet even when that is -1 too. A
        // read of 052 from before the last set does not count either, as the search starts behind
        // it.
        QVERIFY(sent.indexOf(QStringLiteral("R 052"), lastSet + 1) > lastSet);
    }

private slots:
    // For an accepted line the set request repeats the line with S for R, and the read-back keeps
    // only the index; both end in CR. Text has the file value 0.
    void linesOfAFile_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("set"); // empty: refused
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<double>("fileValue");
        QTest::newRow("negative value") << "R 105 -20"
                                        << "S 105 -20\r"
                                        << "R 105\r" << -20.0;
        QTest::newRow("unit code") << "R 22 3"
                                   << "S 22 3\r"
                                   << "R 22\r" << 3.0;
        QTest::newRow("text value") << "R 121 Norix 1"
                                    << "S 121 Norix 1\r"
                                    << "R 121\r" << 0.0;
        QTest::newRow("empty line") << ""
                                    << ""
                                    << "" << 0.0;
        QTest::newRow("not a read reply") << "S 22 3"
                                          << ""
                                          << "" << 0.0;
        QTest::newRow("no second space") << "R 105"
                                         << ""
                                         << "" << 0.0;
        // CR ends a request, so a line accepted with one inside would carry "S 57 2" to the meter
        // as a second request that the read-back of 102 would never notice.
        QTest::newRow("CR inside") << "R 102 70\rS 57 2"
                                   << ""
                                   << "" << 0.0;
        QTest::newRow("LF inside") << "R 102 70\nS 57 2"
                                   << ""
                                   << "" << 0.0;
        // Six characters of "S 121 ", 23 of text and the final CR make 30, the most a request may
        // hold. One more x in the next row makes 31.
        QTest::newRow("longest request") << "R 121 " + QString(23, 'x') << "S 121 " + QString(23, 'x') + "\r"
                                         << "R 121\r" << 0.0;
        // The link refuses the set request; the line is still read back.
        QTest::newRow("longer than a request")
            << "R 121 " + QString(24, 'x') << "S 121 " + QString(24, 'x') + "\r"
            << "R 121\r" << 0.0;
    }
    void linesOfAFile() {
        QFETCH(QString, line);
        QFETCH(QString, set);
        QFETCH(QString, readBack);
        QFETCH(double, fileValue);
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
        // Acceptance is compared first, so a refused line that was wrongly accepted fails here,
        // before its empty columns are compared with anything.
        QCOMPARE(requests.has_value(), !set.isEmpty());
        if (!requests)
            return;
        QCOMPARE(requests->set, set);
        QCOMPARE(requests->readBack, readBack);
        QCOMPARE(requests->fileValue, fileValue);
    }

    // The tolerance is relative to the value and includes its limit: -20.1 is 0.5 % away from -20
    // and passes, -25 is 25 % away and fails, and 101 against 100 is exactly 1 % and passes.
    void readBackConfirms_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("within 1 %") << "R 105 -20"
                                    << "R 105 -20.1" << true;
        QTest::newRow("beyond 1 %") << "R 105 -20"
                                    << "R 105 -25" << false;
        QTest::newRow("exactly 1 %") << "R 102 100"
                                     << "R 102 101" << true;
        // One per cent of zero is zero, so a file value of 0 leaves no room and even 0.001 fails.
        QTest::newRow("zero against a trace") << "R 26 0"
                                              << "R 26 0.001" << false;
        QTest::newRow("zero against zero") << "R 26 0"
                                           << "R 26 0" << true;
        // Text lines have the file value 0, so the comparison does not tell one text from another.
        QTest::newRow("texts") << "R 121 Norix"
                               << "R 121 Other" << true;
        // An empty reply must not pass as the number 0, which would confirm this line without an
        // answer from the meter.
        QTest::newRow("no reply") << "R 26 0"
                                  << "" << false;
    }
    void readBackConfirms() {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QFETCH(bool, confirms);
        // The optional is read without a check, so every line in this table has to be one that
        // RequestsForConfigLine accepts.
        QCOMPARE(ReadBackConfirms(RequestsForConfigLine(line)->fileValue, reply), confirms);
    }

    void proposedPath() {
        // A path already known is returned unchanged; user name and home folder count only when it
        // is empty.
        QCOMPARE(ProposedConfigPath("/data/meter7.txt", "tech", "/home/tech"), QString("/data/meter7.txt"));
#ifdef Q_OS_WIN
        // On Windows the proposal is built from the user name and the home folder is ignored;
        // elsewhere it is the home folder that counts.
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
            // The inner block ends this writer's life without a Commit, which stands for a save
            // cut short. The old content is checked only after its destructor has run.
            ConfigFileWriter cut;
            QVERIFY(cut.Open(path));
            cut.WriteLine("R 22 3");
        }
        QCOMPARE(ReadAll(path), QByteArray("R 22 1\r\n"));
        ConfigFileWriter whole;
        QVERIFY(whole.Open(path));
        whole.WriteLine("R 22 3");
        // An empty line still gets its line end, which is why the expected file closes with two CR
        // LF pairs.
        whole.WriteLine({});
        QVERIFY(whole.Commit());
        QCOMPARE(ReadAll(path), QByteArray("R 22 3\r\n\r\n"));
        // Neither the abandoned writer nor the committed one may leave a second file in the
        // folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"config.txt"});

        ConfigFileWriter nowhere;
        // The writer does not create folders: opening below a missing one fails and leaves a
        // reason in ErrorText.
        QVERIFY(!nowhere.Open(folder.filePath("missing/config.txt")));
        QVERIFY(!nowhere.ErrorText().isEmpty());
    }

    void initTestCase() {
        // The order matters: the fixture is prepared before its application is used, and the
        // password is entered before the screen opens, as the level 2 frame is expected to be
        // visible straight after opening.
        QVERIFY(f.Prepare());
        f.App().run.EnteredPassword = TestSecrets::SaveRestoreCode;
        QVERIFY(f.Open());
        QVERIFY(f.screen->frmLevel2Password->isVisible());
    }
    void cleanupTestCase() {
        f.Close();
    }
    // Earlier recalls change these parameters on the emulator, so they are set back each time. The
    // expected texts rely on them, such as "NorixMeter=R 102 100" and "R 105 -10". The transcript
    // is cleared last, so that it starts with the test's own traffic.
    void init() {
        f.Silence(false);
        f.rig->prompts = ScriptedPrompts();
        f.rig->meter->setValue(102, "100");
        f.rig->meter->setValue(103, "1");
        f.rig->meter->setValue(105, "-10");
        f.rig->meter->clearTranscript();
    }

    void saveIntoANewFolder() {
        const QString path = f.rig->folder.filePath("saved/meter 7/config.txt");
        AnswerFileChooser(f.screen, f.App(), path);
        // Ok confirms the save and Yes agrees to create the missing folder; the answers are used
        // in the order of the two questions checked below.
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
        // Dropping the final CR LF keeps split from returning an empty last entry. Every line but
        // the last still carries its CR, which the loop checks.
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        const QStringList indices = ConfigParameterIndices(f.screen->ParameterList);
        QCOMPARE(indices.size(), 92);
        QCOMPARE(lines.size(), 92);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]);
            // toInt drops leading zeros, so an index 022 is expected as "R 22 " in the file. The
            // space after the number keeps index 10 from matching a line for 102.
            QVERIFY2(line.startsWith("R " + QString::number(indices[i].toInt()) + " "), qPrintable(line));
            QVERIFY2(i == lines.size() - 1 || line.endsWith('\r'), qPrintable(line));
        }
        QCOMPARE(QString::fromLatin1(lines[indices.indexOf("102")]), QString("R 102 100\r"));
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
        // Proves that the timer really looked during the reads; without it an empty list would
        // pass even if no look had taken place.
        bool looked = false;
        QTimer look;
        look.setInterval(5);
        // The timer fires while the save waits for the meter inside click(). It looks once, and
        // only while the progress label shows that parameters are being read, because a temporary
        // file is allowed later, when the file is written.
        connect(&look, &QTimer::timeout, this, [&] {
            if (looked || f.screen->lblParmProgress->isHidden() ||
                !f.screen->lblParmProgress->text().startsWith("Saving parm"))
                return;
            looked = true;
            // Hidden files are listed too, since a temporary file may have a name that starts with
            // a dot. The configuration itself is taken out, so whatever remains is a stray.
            besideDuringReads = QDir(folder).entryList(QDir::Files | QDir::Hidden);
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
        // One answer is enough here: the folder exists, so the question about creating it does not
        // come.
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();
        look.stop();

        QVERIFY(looked);
        QVERIFY2(besideDuringReads.isEmpty(), qPrintable(besideDuringReads.join(", ")));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.txt"});
        QCOMPARE(ReadAll(path).count("\r\n"), 92);
    }

    // The confirmation comes before the folder is created and before the meter is read, so Cancel
    // must leave no folder on disk and no read of 022 in the transcript.
    void cancelledSaveWritesNothing() {
        const QString path = f.rig->folder.filePath("declined/config.txt");
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Cancel};
        f.screen->Command_save_config->click();

        QCOMPARE(f.rig->prompts.Messages(), QStringList{"Saving configuration to " + path + " ?"});
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        QVERIFY(!f.Sent().contains("R 022"));
    }

    void recallSetsAndReadsBackEachLine() {
        const QString path = f.rig->folder.filePath("recall.txt");
        QVERIFY(WriteAll(path, "R 102 77\r\nR 105 -20\r\nR 103 2.5\r\n"));
        Recall(path);

        QCOMPARE(f.rig->prompts.Messages(),
                 QStringList{"Recall configuration from " + path +
                             " ?  **Current configuration data will be overwritten**"});
        QCOMPARE(f.rig->prompts.shown[0].title, QString("Tavrin NorixView"));
        const QStringList sent = f.Sent();
        // Other requests may come before the recall, so the sequence is located by its first set.
        // The six entries from there are three pairs, each set followed at once by its own
        // read-back.
        const qsizetype first = sent.indexOf("S 102 77");
        QVERIFY(first >= 0);
        QCOMPARE(sent.mid(first, 6),
                 (QStringList{"S 102 77", "R 102", "S 105 -20", "R 105", "S 103 2.5", "R 103"}));
        QCOMPARE(f.rig->meter->value(105), std::string("-20"));
        VerifyRecallEnded();
        // The meter held 100 before the recall, so 77 in this field shows that the screen was read
        // again afterwards.
        QVERIFY2(f.screen->Text_hiflolmt->text().startsWith("77"),
                 qPrintable(f.screen->Text_hiflolmt->text()));
    }

    // Two kinds of trouble are told apart. A malformed line ends the recall with a read error,
    // while a value that the read-back does not confirm is reported and the next line follows. In
    // the over-long row, "R 102 " and 249 sevens make the 255 characters that are kept of the
    // line.
    void recallCutShortOrRefused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("message");
        const QString readError = QStringLiteral("Error detected while reading the file");
        // The four lines before the empty one are already set and stay set; "R 102 88" behind it
        // is never sent.
        QTest::newRow("fifth line empty")
            << QByteArray("R 102 77\r\nR 103 2\r\nR 105 -20\r\nR 104 60\r\n\r\nR 102 88\r\n")
            << QStringList{"S 102 77", "S 103 2", "S 105 -20", "S 104 60"} << readError;
        QTest::newRow("CR inside a line")
            << QByteArray("R 102 77\rS 57 2\r\nR 103 2\r\n") << QStringList() << readError;
        QTest::newRow("no second space") << QByteArray("R 102\r\nR 103 2\r\n") << QStringList() << readError;
        // A line too long for a set request: the link sends nothing, the read-back reports it, the
        // recall goes on.
        QTest::newRow("too long for a request")
            << QByteArray("R 102 7" + QByteArray(40, '0') + "\r\nR 103 2\r\n") << QStringList{"S 103 2"}
            << "Error in setting data into Norix Meter.\r\nFile=R 102 7" + QString(40, '0') +
                   "     NorixMeter=R 102 100";
        // A 30-character reply, as a save writes it: the meter already holds it, the read-back confirms.
        QTest::newRow("30-character reply line")
            << QByteArray("R 34 NX104233-" + QByteArray(16, 'A') + "\r\nR 103 2\r\n")
            << QStringList{"S 103 2"} << "";
        // The rest of a line far too long is no line of its own.
        QTest::newRow("rest of an over-long line")
            << QByteArray("R 102 " + QByteArray(300, '7') + "R 57 2\r\nR 103 2\r\n") << QStringList{"S 103 2"}
            << "Error in setting data into Norix Meter.\r\nFile=R 102 " + QString(249, '7') +
                   "     NorixMeter=R 102 100";
        // The set is tried three times. The meter still answers -10, so the message shows both
        // lines and the recall goes on with 102.
        QTest::newRow("value the meter keeps refusing")
            << QByteArray("R 105 abc\r\nR 102 77\r\n")
            << QStringList{"S 105 abc", "S 105 abc", "S 105 abc", "S 102 77"}
            << "Error in setting data into Norix Meter.\r\nFile=R 105 abc     NorixMeter=R 105 -10";
    }
    void recallCutShortOrRefused() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, sets);
        QFETCH(QString, message);
        const QString path = f.rig->folder.filePath("recall.txt");
        QVERIFY(WriteAll(path, file));
        Recall(path);

        // The first message is the recall question itself, so it is skipped. An empty message
        // column means that nothing else may be shown.
        QCOMPARE(f.rig->prompts.Messages().mid(1), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(SetsSent(), sets);
        VerifyRecallEnded();
    }
};

// The screen is made of real widgets, so the test needs the full application object that this
// macro creates.
QTEST_MAIN(TestConfigFiles)
#include "tst_config_files.moc"
