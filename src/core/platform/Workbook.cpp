/*
 * Setters put cells into Content, which stores each distinct text and style once, and raise a
 * revision count. SaveAs copies Content into a SaveJob, starts a worker thread and waits for its
 * result. The worker writes a temporary file through libxlsxwriter, reads it back with libzip,
 * flushes it and puts it over the target. The job's mutex guards the result and two flags passed
 * between the threads. The file name and saved revision change only after a successful save.
 */
#include "core/platform/Workbook.h"

#include "core/platform/EventWait.h"
#include "core/platform/WorkbookLibraries.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int MaxTextLength = 32767;
// The most rows one changed cell can cause to be copied while a snapshot holds its block.
constexpr int RowsPerBlock = 512;

// Empty marks a cell that exists only because a later column of its row was set; WriteCells writes
// nothing for it.
enum class CellKind : std::uint8_t { Empty, Number, Text };

// Sixteen bytes a cell: a full sheet of samples still fits in memory.
struct StoredCell {
    // 8 + 4 + 2 + 1 bytes and one of padding make the sixteen; a wider index would take every cell
    // to 24.
    double number = 0;
    std::uint32_t text = 0;  // index into the text table
    std::uint16_t style = 0; // index into the style table; 0 is the general style
    CellKind kind = CellKind::Empty;
};

using StoredRow = std::vector<StoredCell>; // by column, from column 1

struct RowBlock {
    std::array<StoredRow, RowsPerBlock> rows;
};

} // namespace

// The cells by blocks of rows. A snapshot shares the blocks; a block is copied before it is
// changed while a snapshot still holds it, so a long log costs little to snapshot.
class Workbook::Content {
public:
    // A block stays null until one of its rows is set: row 1025 as the first cell makes three
    // entries, the first two null.
    std::vector<std::shared_ptr<RowBlock>> blocks;
    // Entry 0 exists from the start, so a default StoredCell already refers to a valid style.
    std::vector<CellStyle> styles{CellStyle{}};
    // Entries are only added: a text no longer used by a cell stays, which keeps the stored
    // indexes valid.
    std::vector<QString> texts;
    QHash<QString, std::uint32_t> textIndex;
    std::map<int, double> columnWidths; // by column, from 1

    // Finds the cell or creates it. Both numbers must have passed InSheet, as they are turned into
    // unsigned indexes unchecked. Row 513, column 3 leads to block 1, row 0 inside it, and a row
    // at least three cells long. The reference holds until that row grows or its block is
    // replaced.
    StoredCell& Cell(int row, int column) {
        const std::size_t blockIndex = static_cast<std::size_t>(row - 1) / RowsPerBlock;
        if (blocks.size() <= blockIndex)
            blocks.resize(blockIndex + 1);
        std::shared_ptr<RowBlock>& block = blocks[blockIndex];
        // A count above one means a snapshot shares the block. The copy leaves the old rows to the
        // worker, which reads them without a lock; writing in place would change cells in the
        // middle of a save.
        if (!block)
            block = std::make_shared<RowBlock>();
        else if (block.use_count() > 1)
            block = std::make_shared<RowBlock>(*block);
        StoredRow& cells = block->rows[static_cast<std::size_t>(row - 1) % RowsPerBlock];
        if (cells.size() < static_cast<std::size_t>(column))
            cells.resize(static_cast<std::size_t>(column));
        return cells[static_cast<std::size_t>(column - 1)];
    }

    // Compares with each known style in turn on every cell set, so the cost grows with the number
    // of different styles, not with the number of cells.
    std::uint16_t StyleIndex(const CellStyle& style) {
        for (std::size_t i = 0; i < styles.size(); ++i)
            if (styles[i] == style)
                return static_cast<std::uint16_t>(i);
        styles.push_back(style);
        return static_cast<std::uint16_t>(styles.size() - 1);
    }

    std::uint32_t TextIndex(const QString& text) {
        const auto found = textIndex.constFind(text);
        if (found != textIndex.constEnd())
            return *found;
        texts.push_back(text);
        const auto index = static_cast<std::uint32_t>(texts.size() - 1);
        textIndex.insert(text, index);
        return index;
    }
};

namespace {

bool InSheet(int row, int column) {
    return row >= 1 && row <= Workbook::MaxRows && column >= 1 && column <= Workbook::MaxColumns;
}

WorkbookResult Failed(const QString& reason) {
    return {false, reason};
}

// The name of an XML part's root element, from the part's first bytes.
QByteArray RootElementName(const QByteArray& head) {
    qsizetype at = 0;
    // A '<' counts only with a letter right after it, which passes over "<?xml ...?>" and
    // comments. From "<?xml version="1.0"?><worksheet xmlns=" the result is "worksheet". A
    // namespace prefix stays in the name, as the end tag carries it too.
    while ((at = head.indexOf('<', at)) >= 0) {
        if (at + 1 < head.size() && std::isalpha(static_cast<unsigned char>(head[at + 1]))) {
            qsizetype end = at + 1;
            while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end])) &&
                   head[end] != '>' && head[end] != '/')
                ++end;
            return head.mid(at + 1, end - at - 1);
        }
        ++at;
    }
    return {};
}

// Reads one member of the zip to its end; libzip inflates it and checks its size and CRC on the
// way. An XML part must also end with its root element's end tag.
QString CheckZipMember(const ZipCalls& zip, zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip.zip_stat_init(&stat);
    // libzip flags in stat.valid which fields it filled in; the name is needed for the messages
    // and for telling XML parts from others.
    if (zip.zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
        return QStringLiteral("the file's directory is damaged");
    const QString name = QString::fromUtf8(stat.name);

    zip_file_t* member = zip.zip_fopen_index(archive, index, 0);
    if (member == nullptr) {
        // An unsupported compression method does not mean the file is damaged, so it gets its own
        // message.
        if (zip.zip_error_code_zip(zip.zip_get_error(archive)) == ZIP_ER_COMPNOTSUPP)
            return QStringLiteral("cannot check %1").arg(name);
        return QStringLiteral("%1 has no local header").arg(name);
    }
    QByteArray head;
    QByteArray tail;
    zip_uint64_t read = 0;
    std::array<char, 65536> buffer{};
    zip_int64_t count = 0;
    while ((count = zip.zip_fread(member, buffer.data(), buffer.size())) > 0) {
        read += static_cast<zip_uint64_t>(count);
        // Only the two ends of a member are kept, so a large sheet is not held in memory. The head
        // stops growing once it has 512 bytes; the tail is cut back to the last 512 after each
        // read.
        if (head.size() < 512)
            head.append(buffer.data(), static_cast<qsizetype>(std::min<zip_int64_t>(count, 512)));
        tail.append(buffer.data(), static_cast<qsizetype>(count));
        if (tail.size() > 512)
            tail = tail.right(512);
    }
    // The error belongs to the open member, so it is fetched before zip_fclose frees it.
    const int error = count < 0 ? zip.zip_error_code_zip(zip.zip_file_get_error(member)) : ZIP_ER_OK;
    zip.zip_fclose(member);
    switch (error) {
    case ZIP_ER_OK:
        break;
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
        return QStringLiteral("%1 does not match its size or checksum").arg(name);
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("%1 is cut short").arg(name);
    default:
        return QStringLiteral("%1 does not inflate").arg(name);
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && read != stat.size)
        return QStringLiteral("%1 does not match its size or checksum").arg(name);
    if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
        const QByteArray root = RootElementName(head);
        // Trimming allows a line break after the end tag.
        if (root.isEmpty() || !tail.trimmed().endsWith("</" + root + ">"))
            return QStringLiteral("%1 is incomplete").arg(name);
    }
    return {};
}

} // namespace

// libxlsxwriter does not notice every failed write of its own temporary parts (a full disk), so the
// finished file is read back before it may replace a good one. The local headers must agree with
// the directory, and every member must inflate to its size and CRC.
QString CheckWrittenWorkbook(const QString& path) {
    QString missing;
    const ZipCalls* library = ZipLibrary(missing);
    if (library == nullptr)
        return QStringLiteral("the file cannot be checked: ") + missing;
    const ZipCalls& zip = *library;
    int error = ZIP_ER_OK;
    zip_t* archive = zip.zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        switch (error) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("the file was not written completely");
        case ZIP_ER_INCONS:
            return QStringLiteral("the file's directory is damaged");
        default: {
            zip_error_t reason;
            // Without an archive there is only the bare code, so an error object is built to get
            // its text. The text is copied into a QString before zip_error_fini releases the
            // object.
            zip.zip_error_init_with_code(&reason, error);
            const QString text = QString::fromUtf8(zip.zip_error_strerror(&reason));
            zip.zip_error_fini(&reason);
            return text;
        }
        }
    }
    QString problem;
    const zip_int64_t entries = zip.zip_get_num_entries(archive, 0);
    if (entries <= 0)
        problem = QStringLiteral("the file was not written completely");
    // Stops at the first damaged member, whose message becomes the result.
    for (zip_int64_t i = 0; i < entries && problem.isEmpty(); ++i)
        problem = CheckZipMember(zip, archive, static_cast<zip_uint64_t>(i));
    // Closes the archive without writing anything back; it was only read.
    zip.zip_discard(archive);
    return problem;
}

namespace {

bool FlushToDisk(const QString& path) {
#ifdef Q_OS_UNIX
    QFile file(path);
    // ReadWrite leaves the contents in place, where WriteOnly alone would empty the finished file.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// The cells in row order, as libxlsxwriter's constant-memory mode wants them.
lxw_error WriteCells(const XlsxWriterCalls& xlsx, lxw_workbook* book, lxw_worksheet* sheet,
                     const Workbook::Content& content) {
    // Runs parallel to the style table, so a cell's style index picks its format directly. Entry 0
    // stays null, which the library takes as its default format.
    std::vector<lxw_format*> formats(content.styles.size(), nullptr);
    for (std::size_t i = 1; i < content.styles.size(); ++i) {
        const CellStyle& style = content.styles[i];
        lxw_format* format = xlsx.workbook_add_format(book);
        if (format == nullptr)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        if (style.centred)
            xlsx.format_set_align(format, LXW_ALIGN_CENTER);
        if (!style.numberFormat.isEmpty())
            xlsx.format_set_num_format(format, style.numberFormat.toUtf8().constData());
        formats[i] = format;
    }

    for (const auto& [column, width] : content.columnWidths) {
        // The library counts columns from 0 and takes a range, so sheet column 3 is passed as 2 to
        // 2.
        const auto index = static_cast<lxw_col_t>(column - 1);
        if (lxw_error error = xlsx.worksheet_set_column(sheet, index, index, width, nullptr))
            return error;
    }

    for (std::size_t blockIndex = 0; blockIndex < content.blocks.size(); ++blockIndex) {
        const std::shared_ptr<RowBlock>& block = content.blocks[blockIndex];
        if (!block)
            continue;
        for (std::size_t inBlock = 0; inBlock < RowsPerBlock; ++inBlock) {
            const StoredRow& cells = block->rows[inBlock];
            // Computed from the block's position, so skipped null blocks still take up their 512
            // rows. Block 1, row 0 gives 512, which is row 513 on the sheet.
            const auto row = static_cast<lxw_row_t>(blockIndex * RowsPerBlock + inBlock);
            for (std::size_t column = 0; column < cells.size(); ++column) {
                const StoredCell& cell = cells[column];
                lxw_format* format = formats[cell.style];
                const auto col = static_cast<lxw_col_t>(column);
                lxw_error error = LXW_NO_ERROR;
                if (cell.kind == CellKind::Number)
                    error = xlsx.worksheet_write_number(sheet, row, col, cell.number, format);
                else if (cell.kind == CellKind::Text)
                    error = xlsx.worksheet_write_string(
                        sheet, row, col, content.texts[cell.text].toUtf8().constData(), format);
                if (error != LXW_NO_ERROR)
                    return error;
            }
        }
    }
    return LXW_NO_ERROR;
}

// Runs on the worker thread. The target is checked first and replaced last, after writing, reading
// back and flushing, so a failure on the way leaves the previous file as it was.
WorkbookResult WriteWorkbookFile(const Workbook::Content& content, const QString& path) {
    const QFileInfo target(path);
    // A path ending in a slash has no file name either.
    if (path.isEmpty() || target.fileName().isEmpty())
        return Failed(QStringLiteral("no file name"));
    if (target.isDir())
        return Failed(QStringLiteral("%1 is a folder").arg(path));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return Failed(QStringLiteral("the folder %1 does not exist").arg(folder.path()));

#ifdef Q_OS_LINUX
    // The new file has no name until it is complete (where the file system allows it) and is
    // written through its /proc link: a save killed halfway leaves nothing beside the target.
    QSaveFile unnamed(path);
    // With the fallback on, QSaveFile could write straight into the target when the folder takes
    // no new file, and a failed save would then cost the previous one.
    unnamed.setDirectWriteFallback(false);
    if (!unnamed.open(QIODevice::WriteOnly))
        return Failed(
            QStringLiteral("cannot create a file in %1: %2").arg(folder.path(), unnamed.errorString()));
    // The library opens its output by name, so it gets the descriptor's link. The QSaveFile must
    // stay open until the commit, or there is nothing left to put over the target.
    const QString temporaryPath = QStringLiteral("/proc/self/fd/%1").arg(unnamed.handle());
    // Dropped unnamed, the file is gone.
    auto discard = [](const QString& reason) { return Failed(reason); };
#else
    QString temporaryPath;
    {
        QTemporaryFile temporary(folder.filePath(target.fileName() + QStringLiteral(".XXXXXX")));
        // The object goes at the end of this block while the file is still needed, so from here on
        // discard has to remove it. It lies in the target's folder because a rename replaces a
        // file in one step only within one file system.
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return Failed(
                QStringLiteral("cannot create a file in %1: %2").arg(folder.path(), temporary.errorString()));
        temporaryPath = temporary.fileName();
    }
    auto discard = [&temporaryPath](const QString& reason) {
        QFile::remove(temporaryPath);
        return Failed(reason);
    };
#endif

    QString missing;
    const XlsxWriterCalls* library = XlsxWriterLibrary(missing);
    if (library == nullptr)
        return discard(QStringLiteral("the workbook cannot be written: ") + missing);
    const XlsxWriterCalls& xlsx = *library;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray encodedPath = QFile::encodeName(temporaryPath);
    lxw_workbook* book = xlsx.workbook_new_opt(encodedPath.constData(), &options);
    if (book == nullptr)
        return discard(QStringLiteral("the workbook could not be created"));
    lxw_worksheet* sheet = xlsx.workbook_add_worksheet(book, nullptr);
    lxw_error error =
        sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : WriteCells(xlsx, book, sheet, content);
    // Called after a failed write too, because it also frees the book. The earlier error is the
    // one reported, being nearer the cause.
    const lxw_error closeError = xlsx.workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closeError;
    if (error != LXW_NO_ERROR)
        return discard(QString::fromUtf8(xlsx.lxw_strerror(error)));
    if (const QString problem = CheckWrittenWorkbook(temporaryPath); !problem.isEmpty())
        return discard(problem);
    // Has to come before the replacement: after a power cut the target's name could otherwise
    // stand for data that never reached the disk.
    if (!FlushToDisk(temporaryPath))
        return discard(QStringLiteral("the file could not be flushed to disk"));

#ifdef Q_OS_LINUX
    // Named over the target in one step; the target's permissions are kept.
    if (!unnamed.commit())
        return Failed(unnamed.errorString());
    return {true, {}};
#else
    // The new file keeps the old one's permissions; a first save gets the usual ones.
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (target.exists())
        permissions = QFile::permissions(path);
    QFile::setPermissions(temporaryPath, permissions);

    std::error_code renameError;
    // Replaces an existing target, which QFile::rename refuses to do.
    std::filesystem::rename(QFile::encodeName(temporaryPath).toStdString(),
                            QFile::encodeName(path).toStdString(), renameError);
    if (renameError)
        return discard(QString::fromStdString(renameError.message()));
    return {true, {}};
#endif
}

} // namespace

// One save on its worker thread. The worker holds the job and the snapshot, never the workbook.
struct Workbook::SaveJob {
    // Filled in before the thread starts and left alone afterwards, so the worker reads the
    // snapshot and the path without the lock.
    Content snapshot;
    QString path;
    // The waiting thread's event dispatcher; nullptr when it has none and waits blocked instead.
    QAbstractEventDispatcher* waiter = nullptr;
    WorkbookResult result;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;     // the result is there
    bool finished = false; // the worker touches nothing any more

    // Sets done and finished separately because the waiter's dispatcher is used between them.
    // SaveAs may go on at done; whoever needs the worker to be through with the dispatcher waits
    // for finished.
    void Run() {
        // Written outside the lock, so Done() answers at once during a long save.
        WorkbookResult written = WriteWorkbookFile(snapshot, path);
        {
            std::lock_guard lock(mutex);
            result = std::move(written);
            done = true;
        }
        // Wakes the waiting thread's event loop, which then finds the result.
        if (waiter != nullptr)
            waiter->wakeUp();
        std::lock_guard lock(mutex);
        finished = true;
        // The only notification, for both conditions: a thread blocked in AwaitDone is woken here
        // too, not when done is set.
        changed.notify_all();
    }
    bool Done() {
        std::lock_guard lock(mutex);
        return done;
    }
    void AwaitDone() {
        if (waiter != nullptr) {
            // Events are handled during this wait, so cells may change and another save may be
            // asked for before it returns.
            WaitUntil([this] { return Done(); });
            return;
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return done; });
    }
    void AwaitFinished() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }
};

Workbook::Workbook() : content(std::make_unique<Content>()) {}

Workbook::~Workbook() {
    // Done would not be enough: the worker may still be about to wake the dispatcher. The thread
    // is detached, so this flag takes the place of a join.
    if (lastSave)
        lastSave->AwaitFinished();
}

bool Workbook::SetNumber(int row, int column, double value, const CellStyle& style) {
    if (!InSheet(row, column) || !std::isfinite(value))
        return false;
    // The reference survives the StyleIndex call below, which grows the style table and not the
    // rows.
    StoredCell& cell = content->Cell(row, column);
    cell.kind = CellKind::Number;
    cell.number = value;
    cell.style = content->StyleIndex(style);
    // Also counts when the cell is given the value it already had, so Modified() then turns true.
    ++revision;
    return true;
}

bool Workbook::SetText(int row, int column, const QString& text, const CellStyle& style) {
    // The length is in UTF-16 units, as QString counts: a character outside the basic plane, such
    // as an emoji, takes two.
    if (!InSheet(row, column) || text.size() > MaxTextLength)
        return false;
    StoredCell& cell = content->Cell(row, column);
    // A number set earlier stays in the cell unread, because the kind decides what is written.
    cell.kind = CellKind::Text;
    cell.text = content->TextIndex(text);
    cell.style = content->StyleIndex(style);
    ++revision;
    return true;
}

bool Workbook::SetColumnWidth(int firstColumn, int lastColumn, double width) {
    // Row 1 is always inside the sheet, so InSheet tests just the column here. The width test is
    // put as a negated range so that NaN, which fails both comparisons, is refused.
    if (!InSheet(1, firstColumn) || !InSheet(1, lastColumn) || firstColumn > lastColumn ||
        !(width >= 0 && width <= 255))
        return false;
    // Each column has its own entry, so a later call overrides part of an earlier range: 1 to 5 at
    // width 10, then 3 to 3 at 20, leaves column 3 at 20.
    for (int column = firstColumn; column <= lastColumn; ++column)
        content->columnWidths[column] = width;
    ++revision;
    return true;
}

QString Workbook::FileName() const {
    return fileName;
}

bool Workbook::Modified() const {
    return revision != savedRevision;
}

bool Workbook::Saving() const {
    // A job stays in lastSave after it ends, so its presence alone does not mean that a save is
    // running.
    return lastSave && !lastSave->Done();
}

WorkbookResult Workbook::Save() {
    if (fileName.isEmpty())
        return Failed(QStringLiteral("the workbook has no file name yet"));
    return SaveAs(fileName);
}

void Workbook::AwaitSaves() {
    // A handler run during the wait may start another save, so lastSave is looked at again until
    // the job just waited for is still the newest. The local pointer keeps that job alive when
    // lastSave is replaced.
    while (std::shared_ptr<SaveJob> job = lastSave) {
        job->AwaitDone();
        if (lastSave == job)
            break;
    }
}

WorkbookResult Workbook::SaveAs(const QString& newFileName) {
    // A save asked for while another one is written (from a handler running in its wait) follows it.
    AwaitSaves();
    // The earlier result is there, but its worker may still be in its last steps; this lets it end
    // before the next one starts.
    if (lastSave)
        lastSave->AwaitFinished();

    auto job = std::make_shared<SaveJob>();
    // Copies block pointers, not cells: 86400 rows are 169 blocks. The last job keeps its snapshot
    // after the save, so the first later change to a block copies that block.
    job->snapshot = *content;
    job->path = newFileName;
    job->waiter = QAbstractEventDispatcher::instance();
    // Changes made during the wait must still count as unsaved: a snapshot at revision 7 and two
    // changes since leave 9 against 7, so Modified() stays true.
    const quint64 snapshotRevision = revision;
    // Set before the wait, so a save asked for in it finds this one and follows it.
    lastSave = job;
    std::thread([job] { job->Run(); }).detach();
    job->AwaitDone();

    WorkbookResult result;
    {
        std::lock_guard lock(job->mutex);
        // Taken from the local job, since lastSave may already be a later one.
        result = job->result;
    }
    if (result.ok) {
        fileName = newFileName;
        savedRevision = snapshotRevision;
    }
    return result;
}
