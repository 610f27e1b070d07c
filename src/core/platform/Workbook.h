// A one-sheet workbook kept in memory and written whole, as an .xlsx file, at every save.
//
// A save writes the complete workbook to a new file in its target's folder and puts it over the
// target only once it is complete and on disk, so neither a failed save nor a crash in the middle of
// one leaves half a workbook: the file holds the previous save until the new one is complete. Where
// the file system allows it the new file has no name until then, so a killed save leaves nothing.
//
// A day's log of one-second samples takes over a second to write, so the writing runs on a worker
// thread from a snapshot of the cells while the caller waits with the windows working (the cells
// may change meanwhile; the snapshot keeps what was there when the save began). Saves of one
// workbook are written one after the other, in the order they were asked for.
#pragma once

#include <QString>

#include <memory>

// How a cell shows its value. A date is a number (a day number, day 0 = 30 Dec 1899) with a date
// number format such as "m/d/yy h:mm:ss".
struct CellStyle {
    bool centred = false;
    QString numberFormat; // "" for the general format

    bool operator==(const CellStyle&) const = default;
};

struct WorkbookResult {
    bool ok = false;
    QString reason; // why a save failed, for a message's detail
};

class Workbook {
public:
    // The sheet's size: rows 1..1048576, columns 1..16384.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Rows and columns are numbered as on the sheet, from 1. A cell outside the sheet, a number
    // that is not finite and a text longer than a cell takes (32767 characters) are refused.
    bool SetNumber(int row, int column, double value, const CellStyle& style = {});
    bool SetText(int row, int column, const QString& text, const CellStyle& style = {});
    // Width in the spreadsheet's character units, for columns first..last.
    bool SetColumnWidth(int firstColumn, int lastColumn, double width);

    // The file the workbook was last saved under; "" before its first save.
    QString FileName() const;
    // True when cells changed since the last successful save began.
    bool Modified() const;
    // A save is being written.
    bool Saving() const;

    // Writes the workbook to its file; fails when it has none yet.
    WorkbookResult Save();
    // Writes the workbook to this file, which becomes its file when the save succeeds.
    WorkbookResult SaveAs(const QString& fileName);
    // Returns once no save of this workbook is being written (waiting as a save does).
    void AwaitSaves();

    class Content;
    struct SaveJob;

private:
    std::unique_ptr<Content> content;
    std::shared_ptr<SaveJob> lastSave;
    QString fileName;
    quint64 revision = 0;      // counts the changes
    quint64 savedRevision = 0; // the revision the last successful save wrote
};

// Reads a written workbook file back: "" when its zip container and every part in it are whole,
// otherwise what is wrong with it.
QString CheckWrittenWorkbook(const QString& path);
