// Whether the desktop has a program that shows a kind of file, read from a desktop's own folders.
#include "core/platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lays out desktop entries and association lists in temporary folders and asks
// DesktopHasApplicationFor whether a usable program shows a given type. The tests with fixed
// folders fill a DesktopFolders by hand; the session test sets the XDG variables and lets
// FromEnvironment build it. Write puts each file in place, and Entry makes the text of the desktop
// entries. The last test checks that certificate file names lead to the same types the lookups ask
// for.
const QString FlatSheet = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet-flat-xml");

// The three-argument arg fills all places in one pass, so a %U inside exec stays as it is. Text in
// more follows the MimeType line and needs its own line end.
QString Entry(const QString& exec, const QString& mimeTypes, const QString& more = {}) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Sheets\nName[de]=Tabellen\nExec=%1\n"
                          "MimeType=%2\n%3")
        .arg(exec, mimeTypes, more);
}

// Makes the missing parent folders first and compares the count of UTF-8 bytes, so a short write
// comes back as false. The file closes on return, before a lookup reads it.
bool Write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

class TestDesktopApplications : public QObject {
    Q_OBJECT
private slots:
    // A system desktop file "sheets.desktop" and the user's mimeapps.list.
    void applicationForAType_data() {
        QTest::addColumn<QString>("desktopFile");
        QTest::addColumn<QString>("associations");
        QTest::addColumn<bool>("found");
        // The wanted type stands second, so the list has to be split at its semicolons.
        const QString declares = QStringLiteral("text/csv;%1;").arg(FlatSheet);
        QTest::newRow("nothing declares the type")
            << Entry("sh %U", QStringLiteral("text/csv;")) << QString() << false;
        QTest::newRow("a menu entry declares it") << Entry("sh %U", declares) << QString() << true;
        QTest::newRow("a quoted program path")
            << Entry(QStringLiteral("\"/bin/sh\" %U"), declares) << QString() << true;
        // The office suite's filter entry, installed even where the suite cannot show a document.
        QTest::newRow("only an entry hidden from the menus declares it")
            << Entry("sh %U", declares, "NoDisplay=true\n") << QString() << false;
        // NoDisplay only keeps the entry from counting on its own declaration; the user's explicit
        // default still makes it count.
        QTest::newRow("the hidden entry chosen as default")
            << Entry("sh %U", declares, "NoDisplay=true\n")
            << QStringLiteral("[Default Applications]\n%1=sheets.desktop\n").arg(FlatSheet) << true;
        QTest::newRow("its program is not installed")
            << Entry("/nonexistent/sheets %U", declares) << QString() << false;
        QTest::newRow("its TryExec is not installed")
            << Entry("sh %U", declares, "TryExec=no-such-sheets-program\n") << QString() << false;
        // Hidden marks an entry as deleted, unlike NoDisplay, which only keeps it out of the
        // menus.
        QTest::newRow("the entry is deleted")
            << Entry("sh %U", declares, "Hidden=true\n") << QString() << false;
        QTest::newRow("the association is removed")
            << Entry("sh %U", declares)
            << QStringLiteral("[Removed Associations]\n%1=sheets.desktop;\n").arg(FlatSheet) << false;
        QTest::newRow("a default of a program not installed")
            << Entry("sh %U", QStringLiteral("text/csv;"))
            << QStringLiteral("[Default Applications]\n%1=gone.desktop\n").arg(FlatSheet) << false;
    }
    void applicationForAType() {
        QFETCH(QString, desktopFile);
        QFETCH(QString, associations);
        QFETCH(bool, found);
        QTemporaryDir root;
        DesktopFolders folders;
        folders.associationFiles = {root.filePath("config/mimeapps.list")};
        // The user's folder comes first and so has precedence. This test never creates it, so a
        // folder that does not exist must be passed over.
        folders.applicationFolders = {root.filePath("home/applications"),
                                      root.filePath("system/applications")};
        QVERIFY(Write(root.filePath("system/applications/sheets.desktop"), desktopFile));
        // A plain entry that has to be found in every row, so a false for the sheet type cannot
        // come from folders that were not read at all.
        QVERIFY(Write(root.filePath("system/applications/viewer.desktop"),
                      Entry("sh %U", QStringLiteral("application/pdf;"))));
        if (!associations.isEmpty())
            QVERIFY(Write(folders.associationFiles.first(), associations));

        QCOMPARE(DesktopHasApplicationFor(FlatSheet, folders), found);
        QVERIFY(DesktopHasApplicationFor(QStringLiteral("application/pdf"), folders));
    }

    // The user's own entry of the same name stands in for the system's.
    void usersEntryHidesTheSystems() {
        QTemporaryDir root;
        DesktopFolders folders;
        folders.applicationFolders = {root.filePath("home/applications"),
                                      root.filePath("system/applications")};
        QVERIFY(Write(root.filePath("home/applications/sheets.desktop"), Entry("sh %U", "text/csv;")));
        // Declares the type and could be run, but shares its file name with the user's entry,
        // which lists only text/csv, so it must not be reached.
        QVERIFY(Write(root.filePath("system/applications/sheets.desktop"), Entry("sh %U", FlatSheet)));
        QVERIFY(!DesktopHasApplicationFor(FlatSheet, folders));
    }

    // The session's own folders, as the XDG variables name them.
    void foldersOfTheSession() {
        QTemporaryDir root;
        const QByteArray base = root.path().toUtf8();
        const QList<QByteArray> names{"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
        QList<QByteArray> saved;
        for (const QByteArray& name : names)
            saved << qgetenv(name.constData());
        // Runs on every way out, including a failed QVERIFY, which returns early. A variable that
        // was not set comes back empty.
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < names.size(); ++i)
                qputenv(names[i].constData(), saved[i]);
        });
        qputenv("XDG_CONFIG_HOME", base + "/config");
        qputenv("XDG_CONFIG_DIRS", base + "/etc-xdg");
        qputenv("XDG_DATA_HOME", base + "/home");
        // Two folders parted by a colon; the sheet entry goes into the second, so a lookup that
        // stopped after the first would miss it.
        qputenv("XDG_DATA_DIRS", base + "/usr-one:" + base + "/usr-two");
        QVERIFY(Write(root.filePath("usr-two/applications/sheets.desktop"), Entry("sh %U", FlatSheet)));
        QVERIFY(Write(root.filePath("usr-one/applications/pdf.desktop"),
                      Entry("sh %U", QStringLiteral("application/pdf;"), "NoDisplay=true\n")));
        const QString pdf = QStringLiteral("application/pdf");

        QVERIFY(DesktopHasApplicationFor(FlatSheet, DesktopFolders::FromEnvironment()));
        // Its only entry has NoDisplay and no default names it yet; the list written next turns
        // the answer to true.
        QVERIFY(!DesktopHasApplicationFor(pdf, DesktopFolders::FromEnvironment()));
        QVERIFY(Write(root.filePath("config/mimeapps.list"),
                      QStringLiteral("[Default Applications]\napplication/pdf=pdf.desktop\n")));
        QVERIFY(DesktopHasApplicationFor(pdf, DesktopFolders::FromEnvironment()));
    }

    void kindOfTheCertificateFiles() {
        QCOMPARE(MimeTypeOfFile(QStringLiteral("/tmp/NX1_S_CAL_Cert.fods")), FlatSheet);
        QCOMPARE(MimeTypeOfFile(QStringLiteral("/tmp/NX1_S_CAL_Cert.pdf")),
                 QStringLiteral("application/pdf"));
    }
};

QTEST_MAIN(TestDesktopApplications)
#include "tst_desktop_applications.moc"
