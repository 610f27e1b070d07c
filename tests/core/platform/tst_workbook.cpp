// The workbook adapter: what a save writes (read back from the file itself), the cells it refuses,
// the saves that fail, and a failed save leaving the previous file as it was.
#include "core/platform/Workbook.h"

#include "support/XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>

namespace {
// Saves workbooks into a temporary folder and judges each save from outside Workbook: through the
// xlsx reader, the raw bytes and the folder's listing. A workbook keeps its cells, a file name and
// a modified mark; SaveAs sets the name and clears the mark, Save writes again under that name,
// and a failed save must leave both as they were. Failures are brought about by unusable names, by
// a file size limit and by bytes changed in a finished file. The last test lets a timer write
// cells while SaveAs runs.
const CellStyle Centred{true, {}};
const CellStyle DateCell{true, QStringLiteral("m/d/yy h:mm:ss")};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every write of this process beyond a size fails (as on a full disk) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes back first; with the signal's default restored earlier, a write past the
        // limit would end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // A copy would lift the limit when it was destroyed, while the first object still counted on
    // it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
};
} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    QString PathOf(const QString& name) const { return folder->filePath(name); }
    // Lists folders as well as files, so a visible working file left behind by a save breaks the
    // comparisons.
    QStringList FolderEntries() const {
        return QDir(folder->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so each row
    // starts with an empty folder.
    void init() { folder = std::make_unique<QTemporaryDir>(); }
    void cleanup() { folder.reset(); }

    void savedCellsReadBack() {
        Workbook book;
        QVERIFY(book.SetColumnWidth(1, 1, 18));
        // First column, last column, width: columns 2 to 6 each get 11, and column 7 gets none.
        QVERIFY(book.SetColumnWidth(2, 6, 11));
        QVERIFY(book.SetText(9, 1, QStringLiteral("Time Stamp"), Centred));
        QVERIFY(book.SetText(9, 2, QStringLiteral("Time (sec)"), Centred));
        QVERIFY(book.SetText(9, 3, QStringLiteral("Flow [SCFM] <&>"), Centred));
        QVERIFY(book.SetNumber(10, 1, 46000.5, DateCell));
        QVERIFY(book.SetNumber(10, 2, 0, Centred));
        QVERIFY(book.SetNumber(10, 3, -1e9, Centred));
        QVERIFY(book.SetNumber(11, 2, 5));
        QVERIFY(book.FileName().isEmpty());
        QVERIFY(book.Modified());

        const QString path = PathOf(QStringLiteral("log.xlsx"));
        const WorkbookResult saved = book.SaveAs(path);
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        QCOMPARE(book.FileName(), path);
        QVERIFY(!book.Modified());
        QCOMPARE(FolderEntries(), QStringList{QStringLiteral("log.xlsx")});

        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->Rows(), (QList<int>{9, 10, 11}));
        QCOMPARE(sheet->Text(QStringLiteral("A9")), QStringLiteral("Time Stamp"));
        QCOMPARE(sheet->Text(QStringLiteral("B9")), QStringLiteral("Time (sec)"));
        // The text holds characters that are markup in XML, so this proves they survive the
        // writing.
        QCOMPARE(sheet->Text(QStringLiteral("C9")), QStringLiteral("Flow [SCFM] <&>"));
        QVERIFY(sheet->cells[QStringLiteral("A9")].centred);
        const xlsx::Cell date = sheet->cells[QStringLiteral("A10")];
        QVERIFY(!date.isText);
        QCOMPARE(date.number, 46000.5);
        QCOMPARE(date.numberFormat, QStringLiteral("m/d/yy h:mm:ss"));
        QVERIFY(date.centred);
        QCOMPARE(sheet->Number(QStringLiteral("B10")), 0.0);
        QVERIFY(sheet->cells[QStringLiteral("B10")].numberFormat.isEmpty());
        QCOMPARE(sheet->Number(QStringLiteral("C10")), -1e9);
        QCOMPARE(sheet->Number(QStringLiteral("B11")), 5.0);
        QVERIFY(!sheet->cells[QStringLiteral("B11")].centred);
        // Widths in character units (the file adds the cell padding).
        QVERIFY(sheet->columnWidths.value(1) >= 18 && sheet->columnWidths.value(1) < 19);
        for (int column = 2; column <= 6; ++column)
            QVERIFY(sheet->columnWidths.value(column) >= 11 && sheet->columnWidths.value(column) < 12);
        QVERIFY(!sheet->columnWidths.contains(7));

        // Save writes the whole workbook again under its name.
        QVERIFY(book.SetNumber(12, 2, 10, Centred));
        // B10 held the number 0, so the type of the cell has to change together with its value.
        QVERIFY(book.SetText(10, 2, QStringLiteral("replaced")));
        QVERIFY(book.Modified());
        QVERIFY(book.Save().ok);
        const std::optional<xlsx::Sheet> again = xlsx::ReadSheet(path);
        QVERIFY(again);
        QCOMPARE(again->Rows(), (QList<int>{9, 10, 11, 12}));
        QCOMPARE(again->Number(QStringLiteral("B12")), 10.0);
        QCOMPARE(again->Text(QStringLiteral("B10")), QStringLiteral("replaced"));
        QCOMPARE(FolderEntries(), QStringList{QStringLiteral("log.xlsx")});
    }

    // Rows and columns count from 1, and each upper limit is tried on both sides: the last one
    // allowed and the next one. 32767 characters is the most an xlsx cell can hold.
    void refusedCells_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("textLength"); // -1: a number cell
        QTest::addColumn<bool>("accepted");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("row 0") << 0 << 1 << 1.0 << -1 << false;
        QTest::newRow("last row") << Workbook::MaxRows << 1 << 1.0 << -1 << true;
        QTest::newRow("past the last row") << Workbook::MaxRows + 1 << 1 << 1.0 << -1 << false;
        QTest::newRow("column 0") << 1 << 0 << 1.0 << -1 << false;
        QTest::newRow("last column") << 1 << Workbook::MaxColumns << 1.0 << -1 << true;
        QTest::newRow("past the last column") << 1 << Workbook::MaxColumns + 1 << 1.0 << -1 << false;
        QTest::newRow("not a number") << 1 << 1 << nan << -1 << false;
        QTest::newRow("infinite") << 1 << 1 << -inf << -1 << false;
        QTest::newRow("longest text") << 1 << 1 << 0.0 << 32767 << true;
        QTest::newRow("text too long") << 1 << 1 << 0.0 << 32768 << false;
    }
    void refusedCells() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(double, number);
        QFETCH(int, textLength);
        QFETCH(bool, accepted);
        Workbook book;
        const bool set = textLength < 0 ? book.SetNumber(row, column, number)
                                        : book.SetText(row, column, QString(textLength, QLatin1Char('x')));
        QCOMPARE(set, accepted);
        // A refused cell must leave no trace, so the fresh workbook still counts as unchanged.
        QCOMPARE(book.Modified(), accepted);
    }

    void failedSaves_data() {
        QTest::addColumn<QString>("name"); // "" : Save() without a name
        QTest::newRow("no file name yet") << QString();
        QTest::newRow("missing folder") << QStringLiteral("missing/log.xlsx");
        QTest::newRow("a folder") << QStringLiteral("sub");
    }
    void failedSaves() {
        QFETCH(QString, name);
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("sub")));
        Workbook book;
        QVERIFY(book.SetNumber(10, 2, 1));
        const WorkbookResult result = name.isEmpty() ? book.Save() : book.SaveAs(PathOf(name));
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        // A name that could not be written is not taken over, so a later Save does not aim at it.
        QVERIFY(book.FileName().isEmpty());
        QVERIFY(book.Modified());
        QCOMPARE(FolderEntries(), QStringList{QStringLiteral("sub")});
    }

    // A damaged file is refused by the read-back check that runs before a save replaces a file.
    void readBackFindsDamage_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("problem");
        QTest::newRow("whole") << QString() << QString();
        QTest::newRow("cut short") << "cut"
                                   << "the file was not written completely";
        QTest::newRow("sheet data changed") << "data"
                                            << "xl/worksheets/sheet1.xml does not inflate";
        QTest::newRow("checksum in the directory") << "crc"
                                                   << "the file's directory is damaged";
        QTest::newRow("name in a local header") << "name"
                                                << "the file's directory is damaged";
        QTest::newRow("empty") << "empty"
                               << "the file was not written completely";
    }
    void readBackFindsDamage() {
        QFETCH(QString, damage);
        QFETCH(QString, problem);
        Workbook book;
        // Enough rows that the byte changed 200 after the start of the sheet's name lies inside
        // its compressed data; the name itself takes only 24 bytes.
        for (int row = 1; row < 2000; ++row)
            QVERIFY(book.SetNumber(row, 1, row * 1.5));
        const QString path = PathOf(QStringLiteral("log.xlsx"));
        QVERIFY(book.SaveAs(path).ok);
        // The offsets below follow the ZIP layout. A central directory record, PK 1 2, has its
        // CRC-32 at byte 16. A local header, PK 3 4, is 30 bytes long with the name behind it, so
        // byte 31 is the name's second character.
        QByteArray bytes = FileBytes(path);
        if (damage == QLatin1String("cut"))
            bytes.truncate(bytes.size() / 2);
        else if (damage == QLatin1String("data"))
            bytes[bytes.indexOf("xl/worksheets/sheet1.xml") + 200] ^= 0x55;
        else if (damage == QLatin1String("crc"))
            bytes[bytes.lastIndexOf("PK\x01\x02") + 16] ^= 0x01;
        else if (damage == QLatin1String("name"))
            bytes[bytes.indexOf("PK\x03\x04") + 31] ^= 0x01;
        else if (damage == QLatin1String("empty"))
            bytes.clear();
        QFile file(path);
        // Without Truncate the shortened cases would keep the old tail.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QCOMPARE(CheckWrittenWorkbook(path), problem);
    }

    void failedSaveKeepsThePreviousFile() {
        const QString path = PathOf(QStringLiteral("log.xlsx"));
        Workbook book;
        QVERIFY(book.SetText(9, 1, QStringLiteral("Time Stamp"), Centred));
        QVERIFY(book.SetNumber(10, 2, 0, Centred));
        QVERIFY(book.SaveAs(path).ok);
        const QByteArray previous = FileBytes(path);
        QVERIFY(!previous.isEmpty());

        // 29,989 rows of 8 cells, about 240,000 numbers, far more than the limit below leaves room
        // for.
        for (int row = 11; row < 30000; ++row)
            for (int column = 1; column <= 8; ++column)
                book.SetNumber(row, column, row * 0.37 + column, Centred);
        WorkbookResult result;
        {
            // The limit lies 8 KiB above the size of the old file, so a save can start writing and
            // breaks off partway. The inner block lifts it before the results are checked.
            FileSizeLimit full(static_cast<rlim_t>(previous.size()) + 8192);
            result = book.Save();
        }
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        // Byte for byte: a save that wrote straight into the old file would have damaged it before
        // failing.
        QCOMPARE(FileBytes(path), previous);
        QCOMPARE(FolderEntries(), QStringList{QStringLiteral("log.xlsx")});
        QVERIFY(book.Modified());

        // With room again the same workbook saves in full.
        QVERIFY(book.Save().ok);
        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
        QVERIFY(sheet);
        // The last cell written, column 8 of row 29999: 11099.63 + 8 = 11107.63.
        QCOMPARE(sheet->Number(QStringLiteral("H29999")), 29999 * 0.37 + 8);
    }

    // Cells written while a save is on its way (a logging tick during the wait) go into the next
    // save, not into a half-copied one.
    void cellsChangedDuringASaveWaitForTheNext() {
        const QString path = PathOf(QStringLiteral("log.xlsx"));
        Workbook book;
        for (int row = 10; row < 20000; ++row)
            book.SetNumber(row, 2, row, Centred);
        // With an interval of 0 the timer fires whenever the event loop runs, so ticks come only
        // if SaveAs handles events while it waits. There may be none, and the checks below allow
        // for that.
        QTimer tick;
        int ticks = 0;
        connect(&tick, &QTimer::timeout, this, [&] {
            book.SetNumber(10, 2, -1);
            // Each tick adds a row of its own, 20000 first, then 20001.
            book.SetNumber(20000 + ticks, 2, -1);
            ++ticks;
        });
        tick.start(0);
        QVERIFY(book.SaveAs(path).ok);
        // Stopped before the second save, so neither the cells nor ticks can change from here on.
        tick.stop();

        std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
        QVERIFY(sheet);
        QCOMPARE(sheet->Number(QStringLiteral("B10")), 10.0);
        QVERIFY(!sheet->Has(QStringLiteral("B20000")));
        // A save may clear the mark only for what it wrote; cells that came in meanwhile keep the
        // workbook modified.
        QCOMPARE(book.Modified(), ticks > 0);
        if (ticks > 0) {
            QVERIFY(book.Save().ok);
            sheet = xlsx::ReadSheet(path);
            QVERIFY(sheet);
            QCOMPARE(sheet->Number(QStringLiteral("B10")), -1.0);
            // The last tick used the count before raising it: after 3 ticks the last row is 20002.
            QVERIFY(sheet->Has(QStringLiteral("B%1").arg(20000 + ticks - 1)));
        }
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
