// Creating folder paths and checking that a chosen file's folder takes files.
#include "core/app/FolderProcedures.h"
#include "support/TestRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The rows of createFolderPath share one scratch folder and run in table order, so folders made by
// one row are still there for the next. No row may create "new", because its absence is what the
// code 4 rows check.
class TestFolderProcedures : public QObject {
    Q_OBJECT
private:
    QTemporaryDir scratch;

    // "{tmp}" in a table row stands for this run's scratch folder.
    QString Expand(const QString& path) const { return QString(path).replace("{tmp}", scratch.path()); }

private slots:
    void initTestCase() {
        // Prepares the two obstacles the table needs: a plain file standing where a folder level
        // should be, and a folder that can be read and entered but not written to.
        QVERIFY(scratch.isValid());
        QFile plain(scratch.filePath("plainfile"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(scratch.path()).mkdir("locked"));
        QVERIFY(QFile::setPermissions(scratch.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner |
                                                                      QFile::ReadGroup | QFile::ExeGroup));
    }

    // Gives the owner write access again, as entries inside a read-only folder could not be
    // deleted when the scratch folder is removed.
    void cleanupTestCase() {
        QFile::setPermissions(scratch.filePath("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // As the rows show, 0 means that the folder exists at the end, 1 a relative or empty path, 3 a
    // level that could not be created, 4 a last part that looks like a file name, and 5 a part
    // that cannot be a name at all.
    void createFolderPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("needsPermissions"); // root ignores a read-only folder

        QTest::newRow("relative") << "data/logs" << 1 << false;
        QTest::newRow("relative, empty") << "" << 1 << false;
        QTest::newRow("existing") << "{tmp}" << 0 << false;
        QTest::newRow("existing, final separator") << "{tmp}/" << 0 << false;
        QTest::newRow("the root") << "/" << 0 << false;
        QTest::newRow("missing levels") << "{tmp}/a/b/c/" << 0 << false;
        // Only the last part is judged by its dot, so "v1.2" is created like any other level.
        QTest::newRow("dot in an earlier level") << "{tmp}/v1.2/logs" << 0 << false;
        QTest::newRow("last part a file name") << "{tmp}/new/data.txt" << 4 << false;
        QTest::newRow("last part a file name, final separator") << "{tmp}/new/data.txt/" << 4 << false;
        QTest::newRow("a level is a file") << "{tmp}/plainfile/sub" << 3 << false;
        // Not even root can create folders under /proc, so this row needs no permission check,
        // unlike the read-only folder below.
        QTest::newRow("under /proc") << "/proc/norix_no_such_folder/sub" << 3 << false;
        QTest::newRow("under a read-only folder") << "{tmp}/locked/sub" << 3 << true;
        // The NUL is added as a QChar because a string literal would end at it and the row would
        // test plain "bad".
        QTest::newRow("NUL character") << QString("{tmp}/bad") + QChar(0) + "name" << 5 << false;
        QTest::newRow("over-long part") << "{tmp}/" + QString(300, 'x') << 5 << false;
    }

    void createFolderPath() {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(bool, needsPermissions);
        // The effective user decides what the system permits, so that is the one asked for.
        if (needsPermissions && ::geteuid() == 0)
            QSKIP("root may write into a read-only folder");

        const QString folder = Expand(path);
        QCOMPARE(CreateFolderPath(folder), code);
        if (code == 0)
            QVERIFY(QFileInfo(folder).isDir());
        // The file name must be noticed before anything is created: for "{tmp}/new/data.txt" not
        // even the level "new" may appear.
        if (code == 4)
            QVERIFY(!QFileInfo::exists(scratch.filePath("new")));
    }

    // The result runs up to and including the last separator, so a path that already ends in one
    // comes back unchanged, and a bare file name gives an empty folder.
    void folderOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file in a folder") << "/home/x/Tavrin/NorixView/test1.xls"
                                          << "/home/x/Tavrin/NorixView/";
        QTest::newRow("folder with separator") << "/home/x/"
                                               << "/home/x/";
        QTest::newRow("root") << "/config.txt"
                              << "/";
        QTest::newRow("no separator") << "config.txt"
                                      << "";
    }

    void folderOfPath() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(FolderOfPath(path), folder);
    }

    // A folder that exists and takes files: no message, and the test file is gone again.
    // The test file is one of its own: a technician's file named junk.txt is neither written
    // over nor deleted, and nothing is left behind.
    void writableFolderPasses() {
        TestRig rig;
        QTemporaryDir folder;
        QFile junk(folder.filePath("junk.txt"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("the technician's notes");
        junk.close();
        // Only the folder part of the path is tested. The file cal.log itself is not created, as
        // the listing below shows.
        QVERIFY(EnsureFolderWritable(*rig.app, folder.filePath("cal.log")));
        QVERIFY(rig.prompts.shown.isEmpty());
        // Hidden files are included, so a test file left behind under a dot name would be found as
        // well.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"junk.txt"});
        QVERIFY(junk.open(QIODevice::ReadOnly));
        QCOMPARE(junk.readAll(), QByteArray("the technician's notes"));
    }

    void missingFolderAnsweredYesIsCreated() {
        TestRig rig;
        QTemporaryDir base;
        // Two levels are missing, so one Yes has to create the whole path and not just its last
        // folder.
        const QString file = base.filePath("logs/2024/cal.log");
        rig.prompts.messageAnswers = {MsgAnswer::Yes};
        QVERIFY(EnsureFolderWritable(*rig.app, file));
        QCOMPARE(rig.prompts.Messages(), QStringList{"Directory Does Dot Exist, Create a new one?"});
        QCOMPARE(rig.prompts.shown[0].buttons, MsgButtons::YesNo);
        QVERIFY(QFileInfo(base.filePath("logs/2024")).isDir());
        QVERIFY(!QFileInfo::exists(base.filePath("logs/2024/junk.txt")));
    }

    // No makes the check fail without a second message, and not even the first missing level is
    // created.
    void missingFolderAnsweredNoIsLeftAlone() {
        TestRig rig;
        QTemporaryDir base;
        rig.prompts.messageAnswers = {MsgAnswer::No};
        QVERIFY(!EnsureFolderWritable(*rig.app, base.filePath("logs/cal.log")));
        QCOMPARE(rig.prompts.Messages(), QStringList{"Directory Does Dot Exist, Create a new one?"});
        QVERIFY(!QFileInfo::exists(base.filePath("logs")));
    }

    // After the Yes, the code 3 from the failed creation appears in the second message, padded to
    // four digits as 0003.
    void folderThatCannotBeCreatedShowsItsCode() {
        TestRig rig;
        rig.prompts.messageAnswers = {MsgAnswer::Yes};
        QVERIFY(!EnsureFolderWritable(*rig.app, "/proc/norix_no_such_folder/cal.log"));
        QCOMPARE(rig.prompts.Messages(), (QStringList{"Directory Does Dot Exist, Create a new one?",
                                                      "Error in Creating Folder, Err =0003"}));
        QCOMPARE(rig.prompts.shown[1].buttons, MsgButtons::Ok);
    }

    // /proc exists but takes no files, even for root.
    void folderThatTakesNoFilesIsRefused() {
        TestRig rig;
        // As /proc exists, the question about creating a folder is skipped and the first message
        // is already the failed test file. It names the folder with its final separator, hence
        // "/proc/." in the text.
        QVERIFY(!EnsureFolderWritable(*rig.app, "/proc/cal.log"));
        QCOMPARE(rig.prompts.shown.size(), 1);
        const ScriptedPrompts::Shown& shown = rig.prompts.shown[0];
        QCOMPARE(shown.text,
                 "Error Creating Test File in Folder:/proc/.\r Please Change Filename or Folder.");
        QCOMPARE(shown.icon, MsgIcon::Error);
        QCOMPARE(shown.title, "Error");
    }
};

// The prompts are answered by the test rig and no window is opened, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestFolderProcedures)
#include "tst_folder_procedures.moc"
