// The technician picks a file path here, from a drive list, a folder tree and the folder's files.
// Shown by ChooseFile; it only chooses a path and neither opens nor checks the file.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

// The drive part of a full path: on Windows the text up to and including the first ":", elsewhere
// the longest of the volume roots the path lies on. "" when the path has none.
QString DriveOfPath(const QString& path, const QStringList& driveRoots);

// What a click on a file puts in the path box: the folder list's path, the separator and the name.
// A root folder already ends in the separator and so gives two; the file system does not mind.
QString PickedFilePath(const QString& folderPath, const QString& fileName);

class FileChooserWindow : public QWidget {
    Q_OBJECT
public:
    explicit FileChooserWindow(QWidget* parent = nullptr);
    ~FileChooserWindow() override;

    // A use's proposed path: into the box, then its drive and folder into the lists. A drive or
    // folder that cannot be selected ends the settings there; the box keeps the text.
    void ApplyProposedPath(const QString& path);
    bool SelectDrive(const QString& drive);
    bool SelectFolder(const QString& folder);
    // Volumes come and go (a USB stick); the list is read again at every use.
    void RefreshDrives();

    QString PathText() const;
    QString Drive() const;      // the drive list's entry
    QString FolderPath() const; // the folder list's path, in the host's spelling
    bool Discarded() const { return discarded; }

    QLineEdit* PathBox() const { return Text_path; }
    QComboBox* DriveList() const { return Drive_list; }
    QTreeView* FolderList() const { return Dir_list; }
    QListView* FileList() const { return File_list; }
    QFileSystemModel* FileModel() const { return fileModel; }
    QPushButton* OkButton() const { return Command_ok; }
    QPushButton* CancelButton() const { return Command_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnDriveChanged(int index);
    void OnFolderChanged(const QModelIndex& current);
    void OnFileClicked(const QModelIndex& index);
    void OnOk();
    void OnCancel();
    QStringList DriveRoots() const;
    int FindDrive(const QString& drive) const;

    QLineEdit* Text_path;
    QComboBox* Drive_list;
    QTreeView* Dir_list;
    QListView* File_list;
    QPushButton* Command_cancel;
    QPushButton* Command_ok;
    QFileSystemModel* folderModel;
    QFileSystemModel* fileModel;
    bool discarded = false;
};
