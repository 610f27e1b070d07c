// Reads back an .xlsx file as the tests see it: the first sheet's cells with their number format and
// alignment, and the column widths. The zip is read with libzip.
#pragma once

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace xlsx {

// The isText flag tells whether text or number holds the value. A cell with a style but no value
// keeps number 0 and isText false, just like a cell holding zero.
struct Cell {
    bool isText = false;
    QString text;
    double number = 0;
    QString numberFormat; // "" for the general format
    bool centred = false;
};

// Text and Number give "" and 0 for an absent cell, so a test that must tell absent from empty or
// zero has to ask Has first.
struct Sheet {
    QMap<QString, Cell> cells;      // by reference, "A9"
    QMap<int, double> columnWidths; // by column, from 1
    bool Has(const QString& ref) const { return cells.contains(ref); }
    QString Text(const QString& ref) const { return cells.value(ref).text; }
    double Number(const QString& ref) const { return cells.value(ref).number; }
    // The rows that hold at least one cell.
    QList<int> Rows() const {
        QList<int> rows;
        // The map orders references as text, so "A10" comes before "A9" and "B9" repeats row 9.
        // The rows arrive as 10, 9, 9; the duplicate is dropped and the sort gives 9, 10.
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

// The bytes opened as a zip; nullptr when they are not one. Closed with zip_discard.
inline zip_t* OpenZip(const QByteArray& zip) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means libzip neither copies nor frees the buffer: the caller's byte array must stay
    // alive and unchanged until the archive is discarded.
    zip_source_t* source =
        zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    // A successful open hands the source to the archive; after a failed one it still belongs to
    // this function and must be freed here.
    if (archive == nullptr && source != nullptr)
        zip_source_free(source);
    return archive;
}

// The names of the zip's members; none when the bytes are not a zip.
inline QStringList ZipMemberNames(const QByteArray& zip) {
    QStringList names;
    zip_t* archive = OpenZip(zip);
    if (archive == nullptr)
        return names;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            names << QString::fromUtf8(name);
    zip_discard(archive); // frees the source too
    return names;
}

// One member of the zip, inflated and checked; nothing when it is missing or broken.
inline std::optional<QByteArray> ZipMember(const QByteArray& zip, const QString& name) {
    zip_t* archive = OpenZip(zip);
    if (archive == nullptr)
        return std::nullopt;
    std::optional<QByteArray> content;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known, because it sets the buffer length and decides below whether the
    // member was read completely.
    if (zip_stat(archive, name.toUtf8().constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
        if (zip_file_t* member = zip_fopen_index(archive, stat.index, 0)) {
            QByteArray out(static_cast<qsizetype>(stat.size), '\0');
            zip_uint64_t read = 0;
            zip_int64_t count = 0;
            // A read may deliver less than asked for, so it is repeated. It stops early on 0 or a
            // negative count, which leaves read below the size and the result empty.
            while (read < stat.size && (count = zip_fread(member, out.data() + read, stat.size - read)) > 0)
                read += static_cast<zip_uint64_t>(count);
            // One more read reaches the end, where libzip checks the CRC.
            char probe = 0;
            // Only 0 is accepted: a negative count is an error and 1 means more data than the
            // recorded size. A member of size 0 passes too, giving an empty array rather than
            // nothing.
            if (read == stat.size && zip_fread(member, &probe, 1) == 0)
                content = out;
            zip_fclose(member);
        }
    }
    zip_discard(archive); // frees the source too
    return content;
}

// The file's first sheet; nothing when the file is not a readable workbook.
inline std::optional<Sheet> ReadSheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray zip = file.readAll();
    const std::optional<QByteArray> sheetXml = ZipMember(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    const std::optional<QByteArray> stylesXml = ZipMember(zip, QStringLiteral("xl/styles.xml"));
    // The sheet and its styles are required. Shared strings are optional, since a workbook with
    // only numbers or inline text may have none.
    if (!sheetXml || !stylesXml)
        return std::nullopt;
    const std::optional<QByteArray> sharedXml = ZipMember(zip, QStringLiteral("xl/sharedStrings.xml"));

    // Styles: number formats by id, then each cell format's number format and alignment.
    QMap<int, QString> formats{{0, QString()}, {14, QStringLiteral("m/d/yyyy")}};
    struct Xf {
        int numFmtId = 0;
        bool centred = false;
    };
    // The position in this list is the style number that cells refer to, so the order of the file
    // must be kept.
    std::vector<Xf> xfs;
    {
        QXmlStreamReader xml(*stylesXml);
        // Similar xf elements also stand in cellStyleXfs; taking those in would shift every style
        // number. An alignment element is nested in its xf, so it belongs to the entry added last.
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

    // One entry per si element, in file order, even if it has no text. Rich text splits a string
    // into several t elements, which are joined: "Vol" and "tage" become "Voltage".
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
    // These three carry one cell across the reader's events: set at the start of c, filled by v or
    // t, and stored at the end of c.
    QString ref;
    QString type;
    Cell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attributes = xml.attributes();
            if (xml.name() == QStringLiteral("col")) {
                const int first = attributes.value(QStringLiteral("min")).toInt();
                const int last = attributes.value(QStringLiteral("max")).toInt();
                // One col element can cover a range: min 2, max 4 and width 12.5 give columns 2, 3
                // and 4 that width each.
                for (int column = first; column <= last; ++column)
                    sheet.columnWidths[column] = attributes.value(QStringLiteral("width")).toDouble();
            } else if (xml.name() == QStringLiteral("c")) {
                ref = attributes.value(QStringLiteral("r")).toString();
                type = attributes.value(QStringLiteral("t")).toString();
                cell = Cell{};
                // A cell without an s attribute converts to 0 and takes the first style. A number
                // outside the list, including a negative one turned huge by the cast, leaves the
                // cell general and not centred.
                const auto style = static_cast<std::size_t>(attributes.value(QStringLiteral("s")).toInt());
                if (style < xfs.size()) {
                    cell.numberFormat = formats.value(xfs[style].numFmtId);
                    cell.centred = xfs[style].centred;
                }
            } else if (xml.name() == QStringLiteral("v")) {
                const QString value = xml.readElementText();
                // For type s the value is an index from 0, so "3" picks the fourth shared string.
                // An index out of range gives empty text, but the cell still counts as text.
                if (type == QStringLiteral("s")) {
                    cell.isText = true;
                    const auto index = static_cast<std::size_t>(value.toInt());
                    cell.text = index < shared.size() ? shared[index] : QString();
                } else {
                    // A value that does not parse as a number becomes 0.
                    cell.number = value.toDouble();
                }
            } else if (xml.name() == QStringLiteral("t") && type == QStringLiteral("inlineStr")) {
                cell.isText = true;
                // Appending joins the pieces when inline text is split into several runs.
                cell.text += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("c")) {
            // Storing at the end tag also keeps cells that have a style but no value; a repeated
            // reference replaces the earlier cell.
            sheet.cells.insert(ref, cell);
        }
    }
    // Malformed or truncated XML also ends the loop, so this check keeps a half-read sheet from
    // being returned as complete.
    if (xml.hasError())
        return std::nullopt;
    return sheet;
}

} // namespace xlsx
