// Configuration files: the line rules and the safe writing on their own, then the save and the
// recall from the configuration screen against the emulator, with the file chooser answered the way
// a technician answers it.
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "support/ui/ChooserDrivers.h"
#include "ui/configuration/ConfigScreenFixture.h"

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

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestConfigFiles : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    QStringList SetsSent() const {
        QStringList sets;
        for (const QString& request : f.Sent())
            if (request.startsWith(QLatin1String("S ")))
                sets << request;
        return sets;
    }

    // Chooses the file for a recall, confirms it and waits for the end.
    void Recall(const QString& path) {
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
        qsizetype lastSet = -1;
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent[i].startsWith(QLatin1String("S ")))
                lastSet = i;
        QVERIFY(sent.indexOf(QStringLiteral("R 052"), lastSet + 1) > lastSet);
    }

private slots:
    void linesOfAFile_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("set"); // empty: refused
        QTest::addColumn<QString>("readBack");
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
        QTest::newRow("no second space") << "R 105"
                                         << ""
                                         << "";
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
        QCOMPARE(requests.has_value(), !set.isEmpty());
        if (!requests)
            return;
        QCOMPARE(requests->set, set);
        QCOMPARE(requests->readBack, readBack);
    }

    // What a recall may send: only lines of the saved list's parameters, each one request.
    void lineRefusals_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason"); // empty: may be replayed
        QTest::newRow("unit code") << "R 22 3"
                                   << "";
        QTest::newRow("three-digit index") << "R 022 3"
                                           << "";
        QTest::newRow("text with a blank") << "R 39 Loop 7"
                                           << "";
        QTest::newRow("empty text") << "R 39 "
                                    << "";
        QTest::newRow("longest request") << "R 121 " + QString(23, 'x') << "";
        QTest::newRow("longer than a request") << "R 121 " + QString(24, 'x') << "does not fit one request";
        QTest::newRow("300 characters") << "R 102 " + QString(294, '7') << "does not fit one request";
        QTest::newRow("parameter not a number") << "R abc 5"
                                                << "not R <parameter> <value>";
        QTest::newRow("set request") << "S 22 3"
                                     << "not R <parameter> <value>";
        QTest::newRow("no value") << "R 105"
                                  << "not R <parameter> <value>";
        QTest::newRow("two blanks") << "R  22 3"
                                    << "not R <parameter> <value>";
        QTest::newRow("total reset") << "R 57 2"
                                     << "parameter 57 is not one";
        QTest::newRow("access password") << "R 24 1234"
                                         << "parameter 24 is not one";
        QTest::newRow("meter password") << "R 42 secret"
                                        << "parameter 42 is not one";
        QTest::newRow("model") << QString::fromUtf8("R 59 Zürich") << "parameter 59 is not one";
        QTest::newRow("control byte") << "R 102 7\x01"
                                      << "control character";
        QTest::newRow("tab") << "R 39 a\tb"
                             << "control character";
        QTest::newRow("CR inside") << "R 102 70\rS 57 2"
                                   << "control character";
        QTest::newRow("DEL") << "R 39 a\x7f"
                             << "control character";
    }
    void lineRefusals() {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        const QString refusal = ConfigLineRefusal(line, ConfigParameterIndices(ConfigurationParameterList()));
        QVERIFY2(reason.isEmpty() ? refusal.isEmpty() : refusal.contains(reason), qPrintable(refusal));
    }

    void fileChecks_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("replayed");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank last line") << QStringList{"R 22 3", "R 102 77", ""} << true << 2 << "";
        QTest::newRow("blank lines between")
            << QStringList{"R 22 3", "", "   ", "R 102 77"} << true << 2 << "";
        QTest::newRow("empty file") << QStringList() << false << 0 << "the file holds no line to recall";
        QTest::newRow("blank lines only")
            << QStringList{"", ""} << false << 0 << "the file holds no line to recall";
        QTest::newRow("bad lines named")
            << QStringList{"R 22 3", "R 57 2", "", "R abc 5"} << false << 3
            << "line 2 cannot be recalled, parameter 57 is not one a configuration file holds: R 57 ...\n"
               "line 4 cannot be recalled, it is not R <parameter> <value>: R abc 5";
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
        QCOMPARE(ConfigCheckText(check), text);
    }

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
        QTest::newRow("zero against a trace") << "R 26 0"
                                              << "R 26 0.001" << false;
        QTest::newRow("zero against zero") << "R 26 0"
                                           << "R 26 0" << true;
        QTest::newRow("zero against a text") << "R 26 0"
                                             << "R 26 abc" << false;
        QTest::newRow("same text") << "R 39 Loop 7"
                                   << "R 39 Loop 7" << true;
        QTest::newRow("other text") << "R 121 Norix"
                                    << "R 121 Other" << false;
        QTest::newRow("other text, not Latin") << QString::fromUtf8("R 39 Zürich") << "R 39 NXM-100" << false;
        QTest::newRow("text against a number") << "R 39 abc"
                                               << "R 39 0" << false;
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
        for (const int length : {253, 254, 255, 256}) {
            const QString line = "R 39 " + QString(length - 5, 'x');
            QTest::addRow("%d characters, CR LF", length)
                << (line.toLatin1() + "\r\nR 22 3\r\n") << QStringList{line.left(255), "R 22 3"};
        }
        QTest::newRow("lone CR kept")
            << QByteArray("R 39 a\rb\r\nR 22 3") << QStringList{"R 39 a\rb", "R 22 3"};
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
        QCOMPARE(ProposedConfigPath("/data/meter7.txt", "tech", "/home/tech"), QString("/data/meter7.txt"));
#ifdef Q_OS_WIN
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
            ConfigFileWriter cut;
            QVERIFY(cut.Open(path));
            cut.WriteLine("R 22 3");
        }
        QCOMPARE(ReadAll(path), QByteArray("R 22 1\r\n"));
        ConfigFileWriter whole;
        QVERIFY(whole.Open(path));
        whole.WriteLine("R 22 3");
        whole.WriteLine({});
        QVERIFY(whole.Commit());
        QCOMPARE(ReadAll(path), QByteArray("R 22 3\r\n\r\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"config.txt"});

        ConfigFileWriter nowhere;
        QVERIFY(!nowhere.Open(folder.filePath("missing/config.txt")));
        QVERIFY(!nowhere.ErrorText().isEmpty());
    }

    void initTestCase() {
        QVERIFY(f.Prepare());
        f.App().run.EnteredPassword = TestSecrets::SaveRestoreCode;
        QVERIFY(f.Open());
        QVERIFY(f.screen->frmLevel2Password->isVisible());
    }
    void cleanupTestCase() {
        f.Close();
    }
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
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        const QStringList indices = ConfigParameterIndices(f.screen->ParameterList);
        QCOMPARE(indices.size(), 92);
        QCOMPARE(lines.size(), 92);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]);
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
        bool looked = false;
        QTimer look;
        look.setInterval(5);
        connect(&look, &QTimer::timeout, this, [&] {
            if (looked || f.screen->lblParmProgress->isHidden() ||
                !f.screen->lblParmProgress->text().startsWith("Saving parm"))
                return;
            looked = true;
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
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();
        look.stop();

        QVERIFY(looked);
        QVERIFY2(besideDuringReads.isEmpty(), qPrintable(besideDuringReads.join(", ")));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.txt"});
        QCOMPARE(ReadAll(path).count("\r\n"), 92);
    }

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
        const qsizetype first = sent.indexOf("S 102 77");
        QVERIFY(first >= 0);
        QCOMPARE(sent.mid(first, 6),
                 (QStringList{"S 102 77", "R 102", "S 105 -20", "R 105", "S 103 2.5", "R 103"}));
        QCOMPARE(f.rig->meter->value(105), std::string("-20"));
        VerifyRecallEnded();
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
        QTest::newRow("CR inside a line")
            << QByteArray("R 102 77\rS 57 2\r\nR 103 2\r\n") << QStringList() << readError
            << "line 1 cannot be recalled, it holds a control character: R 102 77\\x0dS 57 2";
        QTest::newRow("no second space")
            << QByteArray("R 103 2\r\nR 102\r\n") << QStringList() << readError
            << "line 2 cannot be recalled, it is not R <parameter> <value>: R 102";
        QTest::newRow("too long for a request")
            << QByteArray("R 102 7" + QByteArray(40, '0') + "\r\nR 103 2\r\n") << QStringList() << readError
            << "line 1 cannot be recalled, the value does not fit one request";
        QTest::newRow("rest of an over-long line")
            << QByteArray("R 102 " + QByteArray(300, '7') + "R 57 2\r\nR 103 2\r\n") << QStringList()
            << readError << "line 1 cannot be recalled, the value does not fit one request";
        QTest::newRow("empty file") << QByteArray() << QStringList() << readError
                                    << "the file holds no line to recall";
        // Blank lines are no lines to send: an editor's last line, an old save's unanswered read.
        QTest::newRow("blank lines") << QByteArray("R 102 77\r\n\r\nR 103 2\r\n\r\n")
                                     << QStringList{"S 102 77", "S 103 2"} << ""
                                     << "";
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
        f.rig->meter->resumeLive(39);

        QCOMPARE(f.rig->prompts.Messages().mid(1), message.isEmpty() ? QStringList() : QStringList{message});
        if (!detail.isEmpty())
            QVERIFY2(f.rig->prompts.shown[1].detail.startsWith(detail),
                     qPrintable(f.rig->prompts.shown[1].detail));
        QCOMPARE(SetsSent(), sets);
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
            if (!f.screen->lblParmProgress->isHidden()) {
                replayed = true;
                return;
            }
            if (!replayed || !f.Sent().contains("S 102 77"))
                return;
            ++refreshLooks;
            if (QGuiApplication::overrideCursor())
                ++refreshLooksBusy;
        });
        look.start();
        emu::Faults slow;
        slow.delayMs = 10; // each read of the refresh waits long enough for a look
        f.rig->meter->setFaults(slow);
        Recall(path);
        look.stop();

        QVERIFY(refreshLooks > 0);
        QCOMPARE(refreshLooksBusy, refreshLooks);
        QVERIFY(!QGuiApplication::overrideCursor());
        VerifyRecallEnded();
    }

    // A read without answer makes no copy of the meter: the save fails and the previous file stays.
    void saveWithoutAnAnswerKeepsThePreviousFile() {
        const QString path = f.rig->folder.filePath("kept-on-failure.txt");
        QVERIFY(WriteAll(path, "R 22 1\r\n"));
        emu::Faults muted;
        muted.mutedParameters = {105, 440};
        f.rig->meter->setFaults(muted);
        AnswerFileChooser(f.screen, f.App(), path);
        f.rig->prompts.messageAnswers = {MsgAnswer::Ok};
        f.screen->Command_save_config->click();

        const ScriptedPrompts& prompts = f.rig->prompts;
        QCOMPARE(prompts.Messages().size(), 2);
        QCOMPARE(prompts.shown[1].text,
                 "The meter did not answer every read; the configuration was not saved to " + path);
        QCOMPARE(prompts.shown[1].detail, QString("No answer for parameters 105, 440"));
        QCOMPARE(ReadAll(path), QByteArray("R 22 1\r\n"));
        QVERIFY(f.screen->lblParmProgress->isHidden());
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestConfigFiles)
#include "tst_config_files.moc"
