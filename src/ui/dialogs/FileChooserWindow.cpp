/*
 * Offers a drive list, a folder tree and a file list that all feed one text box, and that box is
 * the result. Choosing a drive selects its root folder, a change of folder points the file list at
 * it, and a click on a file writes the full path into the box. Text typed into the box does not
 * move the lists. OK and Cancel only hide the window, which ends the wait in ChooseFile; the close
 * box also marks the window as discarded.
 */
#include "ui/dialogs/FileChooserWindow.h"

#include "core/app/BrandProfile.h"
#include "core/app/FolderProcedures.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTreeView>

#include <algorithm>

namespace {

#ifdef Q_OS_WIN
// RefreshDrives lists Windows drives in lower case, so "C:" taken from a path must still match the
// entry "c:". Elsewhere two mount points may differ by case alone.
constexpr Qt::CaseSensitivity DriveCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity DriveCase = Qt::CaseSensitive;
#endif

} // namespace

QString DriveOfPath(const QString& path, const QStringList& driveRoots) {
#ifdef Q_OS_WIN
    Q_UNUSED(driveRoots);
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    // "C:\Data\a.cfg" has its colon at 1 and gives "C:"; a network path without a colon gives an
    // empty string.
    return colon < 0 ? QString() : path.left(colon + 1);
#else
    QString best;
    for (const QString& root : driveRoots) {
        // A root counts only at a folder border: "/media/usb" does not hold "/media/usb2/a", which
        // falls to "/". A root that already ends in "/" is compared as it stands, because adding
        // another would demand "//".
        const bool holds = root.endsWith(QLatin1Char('/'))
                               ? path.startsWith(root)
                               : path == root || path.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
#endif
}

QString PickedFilePath(const QString& folderPath, const QString& fileName) {
    return folderPath + QDir::separator() + fileName;
}

FileChooserWindow::FileChooserWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QStringLiteral("Enter or select filename"));
    setFixedSize(TwipsToPixels(8910), TwipsToPixels(5685));

    Text_path = new QLineEdit(this);
    Text_path->setGeometry(TwipsRect(480, 120, 8175, 315));

    Drive_list = new QComboBox(this);
    Drive_list->setEditable(false);
    Drive_list->setGeometry(TwipsRect(480, 600, 8295, 315));

    folderModel = new QFileSystemModel(this);
    folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot);
    folderModel->setRootPath(QString());
    Dir_list = new QTreeView(this);
    // The tree gets no root index, so it starts at the top of the model. Choosing a drive moves
    // the current folder and does not narrow the tree.
    Dir_list->setModel(folderModel);
    Dir_list->setHeaderHidden(true);
    for (int column = 1; column < folderModel->columnCount(); ++column)
        Dir_list->hideColumn(column);
    Dir_list->setGeometry(TwipsRect(480, 1080, 3495, 3690));

    // "*.*": every file of the folder, with or without an extension.
    fileModel = new QFileSystemModel(this);
    fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    fileModel->setNameFilters({QStringLiteral("*")});
    fileModel->setNameFilterDisables(false);
    File_list = new QListView(this);
    File_list->setModel(fileModel);
    File_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File_list->setGeometry(TwipsRect(4800, 1080, 3855, 3795));

    Command_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Command_cancel->setGeometry(TwipsRect(6840, 5160, 735, 375));
    Command_ok = new QPushButton(QStringLiteral("OK"), this);
    Command_ok->setGeometry(TwipsRect(7920, 5160, 735, 375));

    connect(Drive_list, &QComboBox::currentIndexChanged, this, &FileChooserWindow::OnDriveChanged);
    // setModel gives the view a new selection model, so this connection must come after it. All
    // connections precede the first SelectFolder below, which relies on them to fill the file
    // list.
    connect(Dir_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FileChooserWindow::OnFolderChanged);
    connect(File_list, &QListView::clicked, this, &FileChooserWindow::OnFileClicked);
    connect(Command_ok, &QPushButton::clicked, this, &FileChooserWindow::OnOk);
    connect(Command_cancel, &QPushButton::clicked, this, &FileChooserWindow::OnCancel);
    ScrollPage(*this, size());

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The lists start where the system is (the working folder), then go to the default folder's
    // parent when it exists.
    RefreshDrives();
    SelectFolder(QDir::currentPath());
    const QString defaultFolder = HostPath(CurrentBrandProfile().FileChooserFolder);
    // After the close box ChooseFile returns the text of a newly made window, which is this one.
    Text_path->setText(defaultFolder);
    if (defaultFolder.contains(QDir::separator()))
        SelectFolder(FolderOfPath(defaultFolder));
}

FileChooserWindow::~FileChooserWindow() = default;

// The drive comes first, and a change of drive already moves the folder list to its root. If the
// path's folder does not exist, the lists stay there: "d:\gone\a.cfg" leaves them at the root of
// d:.
void FileChooserWindow::ApplyProposedPath(const QString& path) {
    Text_path->setText(path);
    const QString drive = DriveOfPath(path, DriveRoots());
    if (!drive.isEmpty() && !SelectDrive(drive))
        return;
    if (path.contains(QDir::separator()))
        SelectFolder(FolderOfPath(path));
}

QStringList FileChooserWindow::DriveRoots() const {
    QStringList roots;
    for (int i = 0; i < Drive_list->count(); ++i)
        roots << Drive_list->itemText(i);
    return roots;
}

void FileChooserWindow::RefreshDrives() {
    QStringList texts;
    QStringList roots;
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives()) {
        // The entry shows "c:" while its data keeps the root "C:/", which OnDriveChanged hands to
        // SelectFolder.
        roots << drive.absoluteFilePath();
        texts << drive.absoluteFilePath().left(2).toLower();
    }
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Single files mounted into a container are not drives.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << volume.rootPath();
    }
    // With "/" present, every absolute path lies on some listed volume.
    if (!roots.contains(QStringLiteral("/")))
        roots << QStringLiteral("/");
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    texts = roots;
#endif

    const QString current = Drive_list->currentText();
    // Without the blocker, refilling the list would run OnDriveChanged and throw the folder list
    // back to a drive's root at each use.
    const QSignalBlocker quiet(Drive_list);
    Drive_list->clear();
    for (qsizetype i = 0; i < roots.size(); ++i)
        Drive_list->addItem(texts[i], roots[i]);
    // Filling an empty combo box makes its first entry current, so the index is set even when it
    // is -1. If the former drive has gone, the drive of the current folder is tried.
    Drive_list->setCurrentIndex(FindDrive(current));
    if (Drive_list->currentIndex() < 0)
        Drive_list->setCurrentIndex(FindDrive(DriveOfPath(FolderPath(), DriveRoots())));
}

int FileChooserWindow::FindDrive(const QString& drive) const {
    for (int i = 0; i < Drive_list->count(); ++i) {
        if (Drive_list->itemText(i).compare(drive, DriveCase) == 0)
            return i;
    }
    return -1;
}

bool FileChooserWindow::SelectDrive(const QString& drive) {
    const int index = FindDrive(drive);
    if (index < 0)
        return false;
    // The signal fires only when the index changes, so naming the drive already shown leaves the
    // current folder alone.
    Drive_list->setCurrentIndex(index);
    return true;
}

bool FileChooserWindow::SelectFolder(const QString& folder) {
    // A relative folder would be resolved against the working folder, so it is refused.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return false;
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = folderModel->index(clean);
    if (!index.isValid())
        return false;
    // Making another folder current runs OnFolderChanged, which refills the file list.
    Dir_list->setCurrentIndex(index);
    Dir_list->scrollTo(index);
    // The drive list follows quietly, so the two lists never disagree.
    const QSignalBlocker quiet(Drive_list);
    // Unblocked, a drive change here would select the drive's root in place of the folder just
    // chosen.
    const int drive = FindDrive(DriveOfPath(QDir::toNativeSeparators(clean), DriveRoots()));
    if (drive >= 0)
        Drive_list->setCurrentIndex(drive);
    return true;
}

QString FileChooserWindow::PathText() const {
    return Text_path->text();
}

QString FileChooserWindow::Drive() const {
    return Drive_list->currentText();
}

QString FileChooserWindow::FolderPath() const {
    const QModelIndex current = Dir_list->currentIndex();
    return current.isValid() ? QDir::toNativeSeparators(folderModel->filePath(current)) : QString();
}

void FileChooserWindow::OnDriveChanged(int index) {
    if (index >= 0)
        SelectFolder(Drive_list->itemData(index).toString());
}

void FileChooserWindow::OnFolderChanged(const QModelIndex& current) {
    if (!current.isValid())
        return;
    const QString folder = folderModel->filePath(current);
    // An index belongs to one model, so the folder goes over as a path and setRootPath returns its
    // index in fileModel.
    File_list->setRootIndex(fileModel->setRootPath(folder));
}

void FileChooserWindow::OnFileClicked(const QModelIndex& index) {
    if (index.isValid())
        Text_path->setText(PickedFilePath(FolderPath(), fileModel->fileName(index)));
}

void FileChooserWindow::OnOk() {
    // Hiding instead of closing leaves the discarded flag unset, so the same window serves the
    // next use.
    hide();
}

void FileChooserWindow::OnCancel() {
    // The empty box is what tells the caller of a cancel; OK on an empty box gives the same
    // result.
    Text_path->clear();
    hide();
}

// The close box discards the chooser; the waiting use makes a fresh one.
void FileChooserWindow::closeEvent(QCloseEvent* event) {
    // The flag is never reset. Accepting the event hides the window, which lets ChooseFile go on
    // and replace it.
    discarded = true;
    event->accept();
}
