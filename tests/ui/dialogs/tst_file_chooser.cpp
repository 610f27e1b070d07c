// The file chooser driven the way a technician uses it, from inside ChooseFile's wait.
#include "core/app/BrandProfile.h"
#include "support/ui/WindowRig.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FileChooserWindow.h"
#include "ui/widgets/Twips.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Act = std::function<void(FileChooserWindow&)>;
using Ready = std::function<bool(FileChooserWindow&)>;

// One use of the chooser. The script acts once the chooser is on screen and ready; it runs inside
// ChooseFile's wait and cannot block there, so a timer polls for that moment. A chooser still open
// after the guard time is hidden, so a broken script fails the test instead of hanging it.
QString Choose(
    AppState& app, const QString& proposed, const Act& act, bool* timedOut,
    const Ready& ready = [](FileChooserWindow&) { return true; }) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        FileChooserWindow* chooser = CurrentFileChooser(app);
        if (chooser == nullptr || !chooser->isVisible() || !ready(*chooser))
            return;
        poll.stop();
        act(*chooser);
    });
    poll.start(10);

    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        *timedOut = true;
        if (FileChooserWindow* chooser = CurrentFileChooser(app))
            chooser->hide();
    });
    guard.start(20000);
    return ChooseFile(app, proposed);
}

void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestFileChooser : public QObject {
    Q_OBJECT
private slots:
    void driveOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("drive");
        QTest::newRow("on the root volume") << "/home/x/Tavrin/NorixView/test1.xls"
                                            << "/";
        QTest::newRow("on a mounted volume") << "/data/logs/a.xls"
                                             << "/data";
        QTest::newRow("the volume itself") << "/data"
                                           << "/data";
        QTest::newRow("deepest volume wins") << "/data/usb/a.txt"
                                             << "/data/usb";
        QTest::newRow("name sharing a prefix") << "/database/a.txt"
                                               << "/";
        QTest::newRow("relative") << "Tavrin/test1.xls"
                                  << "";
    }

    void driveOfPath() {
        QFETCH(QString, path);
        QFETCH(QString, drive);
        QCOMPARE(DriveOfPath(path, {"/", "/data", "/data/usb"}), drive);
    }

    // A file picked in a root folder keeps the root's own separator: two in a row.
    void pickedFileInRootFolder() { QCOMPARE(PickedFilePath("/", "a.txt"), "//a.txt"); }

    // The proposed path is shown and its drive and folder are selected; OK at once returns it.
    void okReturnsProposedPath() {
        WindowRig rig;
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath("Tavrin/NorixView"));
        const QString proposed = base.filePath("Tavrin/NorixView/test1.xls");
        bool timedOut = false;
        QString shownText, shownFolder, shownDrive, caption;
        QStringList drives;
        QSize size;
        const QString result = Choose(
            *rig.app, proposed,
            [&](FileChooserWindow& chooser) {
                shownText = chooser.PathText();
                shownFolder = chooser.FolderPath();
                shownDrive = chooser.Drive();
                for (int i = 0; i < chooser.DriveList()->count(); ++i)
                    drives << chooser.DriveList()->itemText(i);
                caption = chooser.windowTitle();
                size = chooser.size();
                chooser.OkButton()->click();
            },
            &timedOut);
        QVERIFY(!timedOut);
        QCOMPARE(result, proposed);
        QCOMPARE(shownText, proposed);
        QCOMPARE(shownFolder, base.filePath("Tavrin/NorixView"));
        // The drive is the listed drive that holds the folder most closely; "/" holds every folder,
        // also where no mount is known for it.
        QVERIFY(drives.contains(QStringLiteral("/")));
        QString holder;
        for (const QString& drive : drives) {
            const bool holds = drive == QStringLiteral("/") || base.path() == drive ||
                               base.path().startsWith(drive + QLatin1Char('/'));
            if (holds && drive.size() > holder.size())
                holder = drive;
        }
        QCOMPARE(shownDrive, holder);
        QCOMPARE(caption, "Enter or select filename");
        QCOMPARE(size, QSize(TwipsToPixels(8910), TwipsToPixels(5685)));
        QVERIFY(!CurrentFileChooser(*rig.app)->isVisible());
    }

    void cancelReturnsEmptyText() {
        WindowRig rig;
        QTemporaryDir base;
        bool timedOut = false;
        QString shownText;
        const QString result = Choose(
            *rig.app, base.filePath("config.txt"),
            [&](FileChooserWindow& chooser) {
                shownText = chooser.PathText();
                chooser.CancelButton()->click();
            },
            &timedOut);
        QVERIFY(!timedOut);
        QCOMPARE(shownText, base.filePath("config.txt"));
        QCOMPARE(result, QString());
    }

    // A click on a file puts the folder, the separator and the name in the box.
    void fileClickBuildsThePath() {
        WindowRig rig;
        QTemporaryDir base;
        Touch(base.filePath("a.txt"));
        Touch(base.filePath("noextension"));
        const QString file = base.filePath("a.txt");
        bool timedOut = false;
        QString afterClick;
        int listed = 0;
        const auto fileShown = [&](FileChooserWindow& chooser) {
            const QModelIndex index = chooser.FileModel()->index(file);
            return index.isValid() && !chooser.FileList()->visualRect(index).isEmpty() &&
                   chooser.FileModel()->rowCount(chooser.FileList()->rootIndex()) == 2;
        };
        const QString result = Choose(
            *rig.app, base.path() + "/",
            [&](FileChooserWindow& chooser) {
                listed = chooser.FileModel()->rowCount(chooser.FileList()->rootIndex());
                const QRect place = chooser.FileList()->visualRect(chooser.FileModel()->index(file));
                QTest::mouseClick(chooser.FileList()->viewport(), Qt::LeftButton, {}, place.center());
                afterClick = chooser.PathText();
                chooser.OkButton()->click();
            },
            &timedOut, fileShown);
        QVERIFY(!timedOut);
        QCOMPARE(listed, 2); // "*.*" lists files without an extension too
        QCOMPARE(afterClick, base.path() + "/a.txt");
        QCOMPARE(result, afterClick);
    }

    // An empty proposal leaves the box and the lists as the last use left them; a proposal whose
    // folder does not exist is shown while the lists stay put.
    void laterUsesKeepOrShowState() {
        WindowRig rig;
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath("sub"));
        const QString first = base.filePath("sub/log.xls");
        bool timedOut = false;
        QCOMPARE(
            Choose(
                *rig.app, first, [](FileChooserWindow& chooser) { chooser.OkButton()->click(); }, &timedOut),
            first);
        QPointer<FileChooserWindow> kept = CurrentFileChooser(*rig.app);

        QString shownText, shownFolder;
        const auto look = [&](FileChooserWindow& chooser) {
            shownText = chooser.PathText();
            shownFolder = chooser.FolderPath();
            chooser.OkButton()->click();
        };
        QCOMPARE(Choose(*rig.app, QString(), look, &timedOut), first);
        QCOMPARE(shownText, first);
        QCOMPARE(shownFolder, base.filePath("sub"));

        const QString missing = base.filePath("missing/log.xls");
        QCOMPARE(Choose(*rig.app, missing, look, &timedOut), missing);
        QCOMPARE(shownText, missing);
        QCOMPARE(shownFolder, base.filePath("sub"));
        QVERIFY(!timedOut);
        QCOMPARE(CurrentFileChooser(*rig.app), kept.data());
    }

    // The close box discards the chooser: the use returns the default folder and the next use
    // gets a fresh chooser that works as before.
    void closeBoxReturnsDefaultFolder() {
        WindowRig rig;
        QTemporaryDir base;
        bool timedOut = false;
        QPointer<FileChooserWindow> closed;
        const QString result = Choose(
            *rig.app, base.filePath("config.txt"),
            [&](FileChooserWindow& chooser) {
                closed = &chooser;
                chooser.close();
            },
            &timedOut);
        QVERIFY(!timedOut);
        const QString defaultFolder = HostPath(CurrentBrandProfile().FileChooserFolder);
        QCOMPARE(result, defaultFolder);
        QTRY_VERIFY(closed.isNull());
        FileChooserWindow* fresh = CurrentFileChooser(*rig.app);
        QVERIFY(fresh != nullptr);
        QVERIFY(!fresh->isVisible());
        QCOMPARE(fresh->PathText(), defaultFolder);

        const QString next = base.filePath("next.txt");
        QCOMPARE(
            Choose(
                *rig.app, next, [](FileChooserWindow& chooser) { chooser.OkButton()->click(); }, &timedOut),
            next);
        QVERIFY(!timedOut);
    }
};

QTEST_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
