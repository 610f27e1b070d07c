// Reads back an .xlsx file as the tests see it: the first sheet's cells with their number format and
// alignment, and the column widths. A small zip reader over zlib, enough for the files we write.
#pragma once

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace xlsx {

struct Cell {
    bool isText = false;
    QString text;
    double number = 0;
    QString numberFormat; // "" for the general format
    bool centred = false;
};

// Text and Number give "" and 0 for a cell that is not there, so only Has tells a missing cell
// from an empty or zero one.
struct Sheet {
    QMap<QString, Cell> cells;      // by reference, "A9"
    QMap<int, double> columnWidths; // by column, from 1
    bool Has(const QString& ref) const { return cells.contains(ref); }
    QString Text(const QString& ref) const { return cells.value(ref).text; }
    double Number(const QString& ref) const { return cells.value(ref).number; }
    // The rows that hold at least one cell.
    QList<int> Rows() const {
        QList<int> rows;
        // The map is sorted by reference as text, so "A10" comes before "A9", and a row turns up
        // once for each of its cells. Hence the duplicate test and the numeric sort at the end.
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            QString digits = it.key();
            digits.remove(QRegularExpression(QStringLiteral("^[A-Z]+")));
            const int row = digits.toInt();
            if (!rows.contains(row))
                rows << row;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Reads a little-endian number of up to four bytes, starting from the highest byte: 50 4B gives
// 0x4B50. The caller must make sure that at + bytes lies within the data.
inline std::uint32_t Le(const QByteArray& data, qsizetype at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(data[at + i]);
    return value;
}

// One member of the zip, inflated; nothing when it is missing or broken.
inline std::optional<QByteArray> ZipMember(const QByteArray& zip, const QString& name) {
    // The end record is looked for only in the last 22 bytes, its length without an archive
    // comment. A zip that carries such a comment is therefore turned down.
    if (zip.size() < 22 || Le(zip, zip.size() - 22, 4) != 0x06054b50)
        return std::nullopt;
    const qsizetype end = zip.size() - 22;
    const int entries = static_cast<int>(Le(zip, end + 10, 2));
    qsizetype at = Le(zip, end + 16, 4);
    for (int i = 0; i < entries; ++i) {
        // 46 bytes is the fixed part of a directory entry; its name, extra field and comment
        // follow.
        if (at + 46 > zip.size() || Le(zip, at, 4) != 0x02014b50)
            return std::nullopt;
        const int method = static_cast<int>(Le(zip, at + 10, 2));
        // Both sizes come from the directory, because a local header may hold zeros there when the
        // zip was written as a stream.
        const std::uint32_t packed = Le(zip, at + 20, 4);
        const std::uint32_t size = Le(zip, at + 24, 4);
        const int nameLength = static_cast<int>(Le(zip, at + 28, 2));
        const int extra = static_cast<int>(Le(zip, at + 30, 2));
        const int comment = static_cast<int>(Le(zip, at + 32, 2));
        const qsizetype local = Le(zip, at + 42, 4);
        const QString member = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Moves to the next entry before the name is compared, so that the continue below cannot
        // stay on the same one.
        at += 46 + nameLength + extra + comment;
        if (member != name)
            continue;
        // The local header has its own name and extra lengths, and its extra field can differ from
        // the directory's, so the data's start is worked out from these.
        const qsizetype data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        const QByteArray stored = zip.mid(data, packed);
        // Method 0 is stored data and needs no work; every other method is treated as deflate.
        if (method == 0)
            return stored;
        QByteArray out(static_cast<qsizetype>(size), '\0');
        z_stream stream{};
        // Negative window bits select raw deflate, since a zip member has no zlib header or
        // checksum around it.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
        stream.avail_in = static_cast<uInt>(stored.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // One call must finish the whole member, as the output already has the size the directory
        // gives. Cut-off data or too small a size ends in something other than Z_STREAM_END and
        // yields nothing. The stream is released before that test, so both outcomes free it.
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (result != Z_STREAM_END)
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// The file's first sheet; nothing when the file is not a readable workbook.
inline std::optional<Sheet> ReadSheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray zip = file.readAll();
    const std::optional<QByteArray> sheetXml = ZipMember(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    const std::optional<QByteArray> stylesXml = ZipMember(zip, QStringLiteral("xl/styles.xml"));
    if (!sheetXml || !stylesXml)
        return std::nullopt;
    // May be missing: a workbook with only numbers or inline texts needs no shared strings.
    const std::optional<QByteArray> sharedXml = ZipMember(zip, QStringLiteral("xl/sharedStrings.xml"));

    // Styles: number formats by id, then each cell format's number format and alignment.
    QMap<int, QString> formats{{0, QString()}, {14, QStringLiteral("m/d/yyyy")}};
    struct Xf {
        int numFmtId = 0;
        bool centred = false;
    };
    // A cell names its format by position in this list, so the order of the file must be kept.
    std::vector<Xf> xfs;
    {
        QXmlStreamReader xml(*stylesXml);
        // Styles also list xf elements outside cellXfs, and counting those would shift every
        // position.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QStringLiteral("cellXfs"))
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QStringLiteral("numFmt"))
                formats[attributes.value(QStringLiteral("numFmtId")).toInt()] =
                    attributes.value(QStringLiteral("formatCode")).toString();
            else if (xml.name() == QStringLiteral("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QStringLiteral("xf"))
                xfs.push_back({attributes.value(QStringLiteral("numFmtId")).toInt(), false});
            else if (inCellXfs && xml.name() == QStringLiteral("alignment") && !xfs.empty())
                xfs.back().centred =
                    attributes.value(QStringLiteral("horizontal")) == QStringLiteral("center");
        }
    }

    // One entry for each si element, in file order. An si split into several t runs is joined into
    // one text.
    std::vector<QString> shared;
    if (sharedXml) {
        QXmlStreamReader xml(*sharedXml);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QStringLiteral("si"))
                shared.emplace_back();
            else if (xml.isStartElement() && xml.name() == QStringLiteral("t") && !shared.empty())
                shared.back() += xml.readElementText();
        }
    }

    Sheet sheet;
    QXmlStreamReader xml(*sheetXml);
    QString ref;
    QString type;
    // A cell is put together over several elements: its start sets reference, type and format, v
    // or t fills in the value, and its end stores it.
    Cell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attributes = xml.attributes();
            if (xml.name() == QStringLiteral("col")) {
                const int first = attributes.value(QStringLiteral("min")).toInt();
                const int last = attributes.value(QStringLiteral("max")).toInt();
                // One col element can cover a range: min 2 and max 4 give columns 2, 3 and 4 the
                // same width.
                for (int column = first; column <= last; ++column)
                    sheet.columnWidths[column] = attributes.value(QStringLiteral("width")).toDouble();
            } else if (xml.name() == QStringLiteral("c")) {
                ref = attributes.value(QStringLiteral("r")).toString();
                type = attributes.value(QStringLiteral("t")).toString();
                // Without this reset, a cell that has no value would keep the previous cell's.
                cell = Cell{};
                // A cell without a style reads as 0 and takes the first format. A negative number
                // turns into a huge one here and fails the range test below.
                const auto style = static_cast<std::size_t>(attributes.value(QStringLiteral("s")).toInt());
                if (style < xfs.size()) {
                    cell.numberFormat = formats.value(xfs[style].numFmtId);
                    cell.centred = xfs[style].centred;
                }
            } else if (xml.name() == QStringLiteral("v")) {
                const QString value = xml.readElementText();
                if (type == QStringLiteral("s")) {
                    cell.isText = true;
                    // For a shared string the value is an index into the list. One out of range
                    // leaves the cell a text, but an empty one.
                    const auto index = static_cast<std::size_t>(value.toInt());
                    cell.text = index < shared.size() ? shared[index] : QString();
                } else {
                    cell.number = value.toDouble();
                }
            } else if (xml.name() == QStringLiteral("t") && type == QStringLiteral("inlineStr")) {
                cell.isText = true;
                cell.text += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("c")) {
            // Cells without a value are stored too, so Has is true for a cell that is only
            // formatted.
            sheet.cells.insert(ref, cell);
        }
    }
    // The loop also ends on malformed XML, so without this test a half-read sheet would pass for a
    // whole one.
    if (xml.hasError())
        return std::nullopt;
    return sheet;
}

} // namespace xlsx
