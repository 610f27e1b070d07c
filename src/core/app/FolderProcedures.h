// Making sure a chosen file's folder exists and can take files.
#pragma once

#include <QString>

class AppState;

// Codes of CreateFolderPath.
enum FolderPathCode {
    FolderReady = 0, // the folder exists afterwards
    FolderPathRelative = 1,
    FolderPathNoRoot = 2, // neither a drive nor a network root (never on POSIX: "/" is the root)
    FolderCreateFailed = 3,
    FolderPathIsFile = 4,  // the last part looks like a file name
    FolderLookupFailed = 5 // the path cannot even be looked up (malformed, over-long part)
};

// Creates every missing level of a full folder path (with or without a final separator).
// 0 when the folder exists afterwards, else one of the codes 1..5 above.
int CreateFolderPath(const QString& folderPath);

// True when the folder of a full file path exists (created after asking, if need be) and a test
// file can be written there; otherwise shows its own message through app.Ask() and returns false.
bool EnsureFolderWritable(AppState& app, const QString& filePath);

// True when a test file ("Write Data" in double quotes) can be written to, found in and removed
// from the folder. The file has a unique temporary name and is always removed.
bool FolderTakesTestFile(const QString& folder);

// The path up to and including its last separator ("" when it has none).
QString FolderOfPath(const QString& path);

// The message code as the technician sees it: four digits (3 gives "0003").
QString FolderCodeText(int code);
