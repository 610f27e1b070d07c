/*
 * Builds the blank certificate sheet as a single-file OpenDocument spreadsheet and fills copies of
 * a template of that kind without loading the whole document. Filling is one pass from an XML
 * reader to an XML writer: elements outside the certificate sheet are copied as they come, while
 * the rows of that sheet are read whole, split where a repeated row or cell covers a target, and
 * written again. The texts to fill wait in a map sorted by row and column, and entries leave it as
 * the pass goes by, so rows must arrive in sheet order. What is left when the sheet closes is
 * appended below its last row. On a failure the caller gets a problem code and an empty document.
 * Checking a template is the same pass with no cells to fill.
 */
#include "core/cal/CertificateTemplate.h"

#include "core/app/BrandProfile.h"
#include "core/platform/AppInfo.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The namespace URIs identify elements and attributes on both sides: the reader's names are
// compared with them and the writer looks up its prefix by them. A template that uses other
// prefixes for the same URIs is therefore still understood.
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString StyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString FoNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

// Sheet keys written by other tools spell SHA-256 this way.
const QString ProtectionDigestSha256Dsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha256");

// Names the sheet at both corners and quotes it, doubling a quote inside the name. Sheet "Bob's"
// with "A1:H40" gives 'Bob''s'.A1:'Bob''s'.H40. The range must hold a colon, or the second corner
// comes out empty.
QString PrintRangeOfSheet(const QString& sheetName, const QString& range) {
    QString quoted = sheetName;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sheet = QLatin1Char('\'') + quoted + QStringLiteral("'.");
    const QStringList corners = range.split(QLatin1Char(':'));
    return sheet + corners.value(0) + QLatin1Char(':') + sheet + corners.value(1);
}

// A paragraph of cell text. Blanks at either end and runs of blanks would be folded away by
// the reader, so they are written as counted spaces.
void WriteParagraph(QXmlStreamWriter& out, const QString& text) {
    out.writeStartElement(TextNs, QStringLiteral("p"));
    qsizetype i = 0;
    const qsizetype size = text.size();
    QString plain;
    while (i < size) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) {
            // The text gathered so far has to go out before the tab element, otherwise it would
            // land behind it.
            out.writeCharacters(plain);
            plain.clear();
            out.writeEmptyElement(TextNs, QStringLiteral("tab"));
            ++i;
            continue;
        }
        if (c != QLatin1Char(' ')) {
            plain += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < size && text[i + run] == QLatin1Char(' '))
            ++run;
        // A run that touches the start or the end of the text has no blank the reader would keep,
        // so the whole run is counted. Inside the text a single blank survives and stays an
        // ordinary character.
        const bool atEdge = i == 0 || i + run == size;
        qsizetype counted = run;
        // For "a   b" the run is 3: one plain blank joins the text and counted drops to 2, written
        // as one "s" element with c="2". For " a" the run is at the edge, counted stays 1, and the
        // element needs no count because one is its default.
        if (!atEdge) {
            plain += QLatin1Char(' ');
            --counted;
        }
        if (counted > 0) {
            out.writeCharacters(plain);
            plain.clear();
            out.writeEmptyElement(TextNs, QStringLiteral("s"));
            if (counted > 1)
                out.writeAttribute(TextNs, QStringLiteral("c"), QString::number(counted));
        }
        i += run;
    }
    out.writeCharacters(plain);
    out.writeEndElement();
}

// ---- the template ----

struct TemplateCell {
    // An empty text still makes a styled cell, which is how the fields to be filled get their
    // ruled line.
    QString text;
    QString style;
};

// The template's wording and fields as row -> column -> cell, holding just the cells that have a
// text or a style. The style names used here must be among those WriteTemplateStyles defines; the
// link between the two is the name alone.
QMap<int, QMap<int, TemplateCell>> TemplateLayout() {
    const BrandProfile& profile = CurrentBrandProfile();
    QMap<int, QMap<int, TemplateCell>> layout;
    // Addresses are typed as in a spreadsheet and turned into numbers here: "C17" is stored under
    // row 17, column 3. A second entry for the same address replaces the first.
    const auto put = [&layout](const QString& address, const QString& text, const QString& style) {
        const CellPosition at = ParseCellAddress(address);
        layout[at.row][at.column] = {text, style};
    };
    const QString label = QStringLiteral("ceLabel");
    const QString value = QStringLiteral("ceValue");
    const QString note = QStringLiteral("ceNote");
    const QString heading = QStringLiteral("ceHeading");

    put(QStringLiteral("B2"), profile.CalCertificateCaption, QStringLiteral("ceTitle"));
    put(QStringLiteral("B3"), CalFrameCaption, QStringLiteral("ceSubtitle"));
    // Longer notes are cut into rows by hand. The cell styles ask for no wrapping, so a note runs
    // on to the right over its neighbours, which works as long as the cells beside it in the row
    // stay empty.
    put(QStringLiteral("B4"),
        QStringLiteral("This certificate records the last calibration check (CAL) the meter below"), note);
    put(QStringLiteral("B5"), QStringLiteral("ran on itself, as kept in the CAL log of this workstation."),
        note);
    put(QStringLiteral("B7"), QStringLiteral("Meter"), heading);
    put(QStringLiteral("B9"), QStringLiteral("Date of the CAL run:"), label);
    put(QStringLiteral("C9"), QString(), value);
    put(QStringLiteral("D9"), QStringLiteral("Time:"), label);
    put(QStringLiteral("E9"), QString(), value);
    put(QStringLiteral("B11"), QStringLiteral("Firmware version:"), label);
    put(QStringLiteral("C11"), QString(), value);
    put(QStringLiteral("B13"), QStringLiteral("Serial number:"), label);
    put(QStringLiteral("C13"), QString(), value);
    put(QStringLiteral("B15"), QStringLiteral("Result"), heading);
    put(QStringLiteral("B17"), QStringLiteral("Verdict:"), label);
    put(QStringLiteral("C17"), QString(), value);
    put(QStringLiteral("B18"),
        QStringLiteral("The meter compares the deviation it finds with its own limit;"), note);
    put(QStringLiteral("B19"),
        QStringLiteral("a deviation above 0.5 % that is within the limit is a warning."), note);
    put(QStringLiteral("B21"), QStringLiteral("Details"), heading);
    put(QStringLiteral("B23"), QStringLiteral("Deviation:"), label);
    put(QStringLiteral("C23"), QString(), value);
    put(QStringLiteral("B25"), QStringLiteral("Gas temperature:"), label);
    put(QStringLiteral("C25"), QString(), value);
    put(QStringLiteral("B27"), QStringLiteral("Meter tag:"), label);
    put(QStringLiteral("C27"), QString(), value);
    put(QStringLiteral("B29"), QStringLiteral("Performed by:"), label);
    put(QStringLiteral("C29"), QString(), value);
    put(QStringLiteral("B31"), QStringLiteral("Comments:"), label);
    put(QStringLiteral("C31"), QString(), value);
    put(QStringLiteral("B35"), QStringLiteral("Signature:"), label);
    // Two neighbouring cells carry the ruled style so that the signature line runs through both:
    // 4.4 cm of column C and 1.6 cm of column D, 6 cm together.
    put(QStringLiteral("C35"), QString(), value);
    put(QStringLiteral("D35"), QString(), value);
    put(QStringLiteral("B37"), QStringLiteral("Date:"), label);
    put(QStringLiteral("C37"), QString(), value);
    put(QStringLiteral("B39"), QStringLiteral("Issued with ") + VersionCaption(profile.ProgramName), note);
    return layout;
}

// The callback runs while the style's start tag is still open. It may therefore add attributes to
// the style itself, as the table style does with its master page, but it has to do so before it
// writes the first property element.
void WriteStyle(QXmlStreamWriter& out, const QString& name, const QString& family,
                const std::function<void()>& properties) {
    out.writeStartElement(StyleNs, QStringLiteral("style"));
    out.writeAttribute(StyleNs, QStringLiteral("name"), name);
    out.writeAttribute(StyleNs, QStringLiteral("family"), family);
    properties();
    out.writeEndElement();
}

// An empty bottomBorder means no border attribute at all. Font sizes and borders are passed as the
// ready attribute text, unit included.
void WriteCellStyle(QXmlStreamWriter& out, const QString& name, const QString& fontSize, bool bold,
                    const QString& bottomBorder) {
    WriteStyle(out, name, QStringLiteral("table-cell"), [&] {
        // An empty element stays open for attributes until the next element is written, so the
        // attributes that follow belong to it and must come before the text properties.
        out.writeEmptyElement(StyleNs, QStringLiteral("table-cell-properties"));
        out.writeAttribute(StyleNs, QStringLiteral("vertical-align"), QStringLiteral("bottom"));
        if (!bottomBorder.isEmpty())
            out.writeAttribute(FoNs, QStringLiteral("border-bottom"), bottomBorder);
        out.writeEmptyElement(StyleNs, QStringLiteral("text-properties"));
        out.writeAttribute(FoNs, QStringLiteral("font-size"), fontSize);
        if (bold)
            out.writeAttribute(FoNs, QStringLiteral("font-weight"), QStringLiteral("bold"));
    });
}

// Writes the styles the sheet refers to by name. The page setup hangs on a chain of names: the
// sheet uses "ta1", "ta1" names the master page "Certificate", and that names the page layout
// "pmA4". Renaming one link without its partner loses the paper size, margins and scaling.
void WriteTemplateStyles(QXmlStreamWriter& out) {
    out.writeStartElement(OfficeNs, QStringLiteral("automatic-styles"));
    // Columns A to H: 18 cm, the width of an A4 page inside its margins.
    const QStringList widths{QStringLiteral("0.8cm"), QStringLiteral("4.4cm"), QStringLiteral("4.4cm"),
                             QStringLiteral("1.6cm"), QStringLiteral("3.2cm"), QStringLiteral("1.2cm"),
                             QStringLiteral("1.2cm"), QStringLiteral("1.2cm")};
    // The styles are named co1 to co8, counted from 1 as the sheet's columns are.
    // WriteTemplateSheet asks for one such style per column of the print range, so a wider range
    // needs more widths here.
    for (int i = 0; i < widths.size(); ++i)
        WriteStyle(out, QStringLiteral("co%1").arg(i + 1), QStringLiteral("table-column"), [&] {
            out.writeEmptyElement(StyleNs, QStringLiteral("table-column-properties"));
            out.writeAttribute(StyleNs, QStringLiteral("column-width"), widths[i]);
        });
    const auto rowStyle = [&out](const QString& name, const QString& height) {
        WriteStyle(out, name, QStringLiteral("table-row"), [&] {
            out.writeEmptyElement(StyleNs, QStringLiteral("table-row-properties"));
            out.writeAttribute(StyleNs, QStringLiteral("row-height"), height);
            // Without this the office program may fit the row to its content and ignore the height
            // given above.
            out.writeAttribute(StyleNs, QStringLiteral("use-optimal-row-height"), QStringLiteral("false"));
        });
    };
    rowStyle(QStringLiteral("ro1"), QStringLiteral("0.62cm"));
    rowStyle(QStringLiteral("roTitle"), QStringLiteral("1.2cm"));
    WriteStyle(out, QStringLiteral("ta1"), QStringLiteral("table"), [&] {
        out.writeAttribute(StyleNs, QStringLiteral("master-page-name"), QStringLiteral("Certificate"));
        out.writeEmptyElement(StyleNs, QStringLiteral("table-properties"));
        out.writeAttribute(TableNs, QStringLiteral("display"), QStringLiteral("true"));
    });
    const QString line = QStringLiteral("0.5pt solid #000000");
    WriteCellStyle(out, QStringLiteral("ceTitle"), QStringLiteral("20pt"), true, {});
    WriteCellStyle(out, QStringLiteral("ceSubtitle"), QStringLiteral("12pt"), false, {});
    WriteCellStyle(out, QStringLiteral("ceHeading"), QStringLiteral("12pt"), true, {});
    WriteCellStyle(out, QStringLiteral("ceLabel"), QStringLiteral("10pt"), true, {});
    WriteCellStyle(out, QStringLiteral("ceValue"), QStringLiteral("10pt"), false, line);
    WriteCellStyle(out, QStringLiteral("ceNote"), QStringLiteral("9pt"), false, {});

    out.writeStartElement(StyleNs, QStringLiteral("page-layout"));
    out.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("pmA4"));
    out.writeEmptyElement(StyleNs, QStringLiteral("page-layout-properties"));
    out.writeAttribute(FoNs, QStringLiteral("page-width"), QStringLiteral("21.001cm"));
    out.writeAttribute(FoNs, QStringLiteral("page-height"), QStringLiteral("29.7cm"));
    out.writeAttribute(StyleNs, QStringLiteral("print-orientation"), QStringLiteral("portrait"));
    for (const char* side : {"top", "bottom", "left", "right"})
        out.writeAttribute(FoNs, QStringLiteral("margin-") + QLatin1String(side), QStringLiteral("1.5cm"));
    // Shrinks the printed range to one page, so the certificate does not spill onto a second sheet
    // when fonts on a workstation run larger.
    out.writeAttribute(StyleNs, QStringLiteral("scale-to-pages"), QStringLiteral("1"));
    out.writeEndElement(); // page-layout
    out.writeEndElement(); // automatic-styles

    // A page without the default header and footer.
    out.writeStartElement(OfficeNs, QStringLiteral("master-styles"));
    out.writeEmptyElement(StyleNs, QStringLiteral("master-page"));
    out.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("Certificate"));
    out.writeAttribute(StyleNs, QStringLiteral("page-layout-name"), QStringLiteral("pmA4"));
    out.writeEndElement();
}

// Writes the locked sheet as a full grid from A1 to the far corner of the print range. Layout
// cells beyond that corner would not be written, so the range has to grow with the layout. The key
// and digest name written here are the ones ProtectCertificateSheet checks when the template is
// filled.
void WriteTemplateSheet(QXmlStreamWriter& out, const QString& templatePassword) {
    out.writeStartElement(TableNs, QStringLiteral("table"));
    out.writeAttribute(TableNs, QStringLiteral("name"), CertificateSheetName);
    out.writeAttribute(TableNs, QStringLiteral("style-name"), QStringLiteral("ta1"));
    out.writeAttribute(TableNs, QStringLiteral("protected"), QStringLiteral("true"));
    out.writeAttribute(TableNs, QStringLiteral("protection-key"), SheetProtectionKey(templatePassword));
    out.writeAttribute(TableNs, QStringLiteral("protection-key-digest-algorithm"), ProtectionDigestSha256);
    out.writeAttribute(TableNs, QStringLiteral("print-ranges"),
                       PrintRangeOfSheet(CertificateSheetName, CertificatePrintRange));
    // The part after the colon is the lower right corner: a range "A1:H40" would give column 8 and
    // row 40, the limits of both loops below.
    const CellPosition last = ParseCellAddress(CertificatePrintRange.section(QLatin1Char(':'), 1));
    for (int column = 1; column <= last.column; ++column) {
        out.writeEmptyElement(TableNs, QStringLiteral("table-column"));
        out.writeAttribute(TableNs, QStringLiteral("style-name"), QStringLiteral("co%1").arg(column));
    }
    const QMap<int, QMap<int, TemplateCell>> layout = TemplateLayout();
    for (int row = 1; row <= last.row; ++row) {
        out.writeStartElement(TableNs, QStringLiteral("table-row"));
        // Row 2 holds the 20pt title. 20pt is about 0.71 cm, more than the 0.62 cm of the ordinary
        // rows, and their height is fixed, so the title needs its own row style.
        out.writeAttribute(TableNs, QStringLiteral("style-name"),
                           row == 2 ? QStringLiteral("roTitle") : QStringLiteral("ro1"));
        const QMap<int, TemplateCell> cells = layout.value(row);
        for (int column = 1; column <= last.column; ++column) {
            const auto found = cells.constFind(column);
            // Gaps are written as bare cells because a cell's column follows from its place in the
            // row; leaving one out would shift the rest to the left.
            if (found == cells.constEnd()) {
                out.writeEmptyElement(TableNs, QStringLiteral("table-cell"));
                continue;
            }
            out.writeStartElement(TableNs, QStringLiteral("table-cell"));
            out.writeAttribute(TableNs, QStringLiteral("style-name"), found->style);
            // A field without text gets no value type, which leaves it a blank cell rather than a
            // cell holding an empty string.
            if (!found->text.isEmpty()) {
                out.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
                WriteParagraph(out, found->text);
            }
            out.writeEndElement();
        }
        out.writeEndElement(); // table-row
    }
    out.writeEndElement(); // table
}

// ---- filling a copy ----

// A row of the certificate sheet, read whole so that it can be split and written again.
struct XmlNode {
    // Tells the two kinds of node apart: a text node uses just the text field, an element uses the
    // name, attributes and children and leaves text empty.
    bool isText = false;
    QString text;
    QString namespaceUri;
    QString name;
    // The namespace declarations made on this very element. They are written again with it, since
    // its children may rely on them.
    QXmlStreamNamespaceDeclarations namespaces;
    QXmlStreamAttributes attributes;
    std::vector<XmlNode> children;

    bool Is(const QString& ns, const QString& localName) const {
        return !isText && namespaceUri == ns && name == localName;
    }
};

// Expects the reader on the element's start and leaves it on the matching end, so the caller's
// next read moves past the element. Children are read by recursion in document order. If the XML
// breaks off or is malformed, the loop ends and a partial node comes back; FillCertificate finds
// the reader's error afterwards and discards the output.
XmlNode ReadElement(QXmlStreamReader& in) {
    XmlNode node;
    node.namespaceUri = in.namespaceUri().toString();
    node.name = in.name().toString();
    node.namespaces = in.namespaceDeclarations();
    node.attributes = in.attributes();
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement:
            node.children.push_back(ReadElement(in));
            break;
        case QXmlStreamReader::EndElement:
            return node;
        // White space between cells arrives here too and is kept as text nodes, so a row that is
        // written back looks as it did in the template.
        case QXmlStreamReader::Characters: {
            XmlNode text;
            text.isText = true;
            text.text = in.text().toString();
            node.children.push_back(std::move(text));
            break;
        }
        default: // comments and processing instructions inside a row are not kept
            break;
        }
    }
    return node;
}

// Repeats the template's own prefixes rather than letting the writer invent new ones. This matters
// beyond element names, because attribute values such as formulas can carry a prefix in their
// text, which the writer would not adapt.
void StartElement(QXmlStreamWriter& out, const QString& ns, const QString& name,
                  const QXmlStreamNamespaceDeclarations& namespaces, const QXmlStreamAttributes& attributes) {
    // Declarations written before the element belong to it, so its own prefix is found.
    for (const QXmlStreamNamespaceDeclaration& declaration : namespaces) {
        if (declaration.prefix().isEmpty())
            out.writeDefaultNamespace(declaration.namespaceUri().toString());
        else
            out.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
    }
    out.writeStartElement(ns, name);
    out.writeAttributes(attributes);
}

void WriteNode(QXmlStreamWriter& out, const XmlNode& node) {
    if (node.isText) {
        out.writeCharacters(node.text);
        return;
    }
    StartElement(out, node.namespaceUri, node.name, node.namespaces, node.attributes);
    for (const XmlNode& child : node.children)
        WriteNode(out, child);
    out.writeEndElement();
}

// Returns a copy without the attributes the predicate picks; the rest keep their order.
QXmlStreamAttributes Without(const QXmlStreamAttributes& attributes,
                             const std::function<bool(const QXmlStreamAttribute&)>& drop) {
    QXmlStreamAttributes kept;
    for (const QXmlStreamAttribute& attribute : attributes)
        if (!drop(attribute))
            kept.append(attribute);
    return kept;
}

bool IsAttribute(const QXmlStreamAttribute& attribute, const QString& ns, const QString& name) {
    return attribute.namespaceUri() == ns && attribute.name() == name;
}

// A missing or unreadable count converts to 0 and is raised to 1, as are zero and negative values.
// Each row or cell thus advances the position by at least one.
int RepeatCount(const XmlNode& node, const QString& attributeName) {
    return std::max(1, node.attributes.value(TableNs, attributeName).toInt());
}

// The node with its repeat count set (the attribute left out for one) and its content.
XmlNode Repeated(const XmlNode& node, const QString& attributeName, int count) {
    XmlNode copy;
    copy.namespaceUri = node.namespaceUri;
    copy.name = node.name;
    copy.namespaces = node.namespaces;
    copy.attributes = Without(node.attributes, [&](const QXmlStreamAttribute& attribute) {
        return IsAttribute(attribute, TableNs, attributeName);
    });
    if (count > 1)
        copy.attributes.append(TableNs, attributeName, QString::number(count));
    copy.children = node.children;
    return copy;
}

// A cell hidden under a merged neighbour still takes up its column, so it has to be counted like a
// visible one or later columns would be off.
bool IsCell(const XmlNode& node) {
    return node.Is(TableNs, QStringLiteral("table-cell")) ||
           node.Is(TableNs, QStringLiteral("covered-table-cell"));
}

// The elements that hold a cell's displayed text. WriteFilledCell drops these and keeps the other
// child elements.
bool IsParagraph(const XmlNode& node) {
    return node.Is(TextNs, QStringLiteral("p")) || node.Is(TextNs, QStringLiteral("h")) ||
           node.Is(TextNs, QStringLiteral("list"));
}

// A cell set to a text as typed: its style, notes and pictures stay, its value and formula go.
void WriteFilledCell(QXmlStreamWriter& out, const XmlNode* original, const QString& text) {
    // Matched by local name whatever the namespace, so a same-named attribute of an extension,
    // such as calcext:value-type, goes along with the office one and cannot contradict the new
    // text. The repeat count is on the list because the filled cell stands for one column; the
    // attributes of merged cells are not, so a merge survives.
    static const QStringList valueAttributes{QStringLiteral("value-type"),
                                             QStringLiteral("value"),
                                             QStringLiteral("date-value"),
                                             QStringLiteral("time-value"),
                                             QStringLiteral("boolean-value"),
                                             QStringLiteral("string-value"),
                                             QStringLiteral("currency"),
                                             QStringLiteral("formula"),
                                             QStringLiteral("number-columns-repeated"),
                                             QStringLiteral("number-matrix-columns-spanned"),
                                             QStringLiteral("number-matrix-rows-spanned")};
    XmlNode cell;
    // A null original means the row had no cell stored at this column; a plain cell without a
    // style is made instead.
    if (original) {
        cell.namespaceUri = original->namespaceUri;
        cell.name = original->name;
        cell.namespaces = original->namespaces;
        cell.attributes = Without(original->attributes, [](const QXmlStreamAttribute& attribute) {
            return valueAttributes.contains(attribute.name().toString());
        });
        // Bare text directly inside a cell is just the white space between its elements, so it is
        // dropped together with the old paragraphs.
        for (const XmlNode& child : original->children)
            if (!child.isText && !IsParagraph(child))
                cell.children.push_back(child);
    } else {
        cell.namespaceUri = TableNs;
        cell.name = QStringLiteral("table-cell");
    }
    // An empty text clears the cell: it ends up with neither a value type nor a paragraph.
    if (!text.isEmpty())
        cell.attributes.append(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
    StartElement(out, cell.namespaceUri, cell.name, cell.namespaces, cell.attributes);
    // The kept children go ahead of the new paragraph because the format expects a cell's note
    // before its text.
    for (const XmlNode& child : cell.children)
        WriteNode(out, child);
    if (!text.isEmpty())
        WriteParagraph(out, text);
    out.writeEndElement();
}

void WriteBlankCells(QXmlStreamWriter& out, int count) {
    // A target directly behind the last written cell leaves no gap and arrives here as a count of
    // 0.
    if (count <= 0)
        return;
    out.writeEmptyElement(TableNs, QStringLiteral("table-cell"));
    if (count > 1)
        out.writeAttribute(TableNs, QStringLiteral("number-columns-repeated"), QString::number(count));
}

// The cells of one row, with the columns to fill split out of repeated cells and added after
// the stored ones when the row ends before them.
void WriteRowCells(QXmlStreamWriter& out, const XmlNode& row, QMap<int, QString> fill) {
    int column = 1;
    for (const XmlNode& child : row.children) {
        // Children that are not cells, such as white space, pass through without moving the
        // column.
        if (!IsCell(child)) {
            WriteNode(out, child);
            continue;
        }
        const int span = RepeatCount(child, QStringLiteral("number-columns-repeated"));
        const int last = column + span - 1;
        // One repeated cell can cover several targets. They come in ascending order and none lies
        // before column, since earlier cells have already taken theirs.
        while (!fill.isEmpty() && fill.firstKey() <= last) {
            const int target = fill.firstKey();
            if (target > column)
                WriteNode(out, Repeated(child, QStringLiteral("number-columns-repeated"), target - column));
            WriteFilledCell(out, &child, fill.take(target));
            // Must follow the filled cell at once: the next target's gap and the remainder below
            // are both measured from here.
            column = target + 1;
        }
        if (column <= last)
            WriteNode(out, Repeated(child, QStringLiteral("number-columns-repeated"), last - column + 1));
        column = last + 1;
    }
    // Targets beyond the last stored cell. Their gaps are closed with blank cells, counted from
    // the column reached so far.
    for (auto it = fill.cbegin(); it != fill.cend(); ++it) {
        WriteBlankCells(out, it.key() - column);
        WriteFilledCell(out, nullptr, it.value());
        column = it.key() + 1;
    }
}

// The state carried from row to row while the certificate sheet is copied. Entries are removed
// from pending once written, and none of those left lies above nextRow; both hold only if rows are
// handed over in sheet order.
struct Filler {
    QString templatePassword;
    std::optional<QString> certificatePassword; // none: the copy is left unprotected
    QMap<int, QMap<int, QString>> pending;      // row -> column -> text
    // Set when the sheet's protection does not fit; the copying loop stops as soon as this is no
    // longer None.
    TemplateProblem problem = TemplateProblem::None;
    // Number, counted from 1 as in cell addresses, of the sheet row the next stored row begins at.
    int nextRow = 1;

    // Writes the row (a row repeated over several lines is split around the lines to fill).
    void WriteRow(QXmlStreamWriter& out, const XmlNode& row) {
        // A row repeated 10 times at nextRow 5 covers 5 to 14. Filling row 7 writes it repeated
        // twice (5 and 6), once with the text (7), and repeated 7 times (8 to 14).
        const int span = RepeatCount(row, QStringLiteral("number-rows-repeated"));
        const int last = nextRow + span - 1;
        auto target = pending.lowerBound(nextRow);
        // With nothing to fill in its range the row goes out as read, repeat count included.
        if (target == pending.end() || target.key() > last) {
            WriteNode(out, row);
            nextRow = last + 1;
            return;
        }
        while (target != pending.end() && target.key() <= last) {
            if (target.key() > nextRow) {
                WriteNode(out, Repeated(row, QStringLiteral("number-rows-repeated"), target.key() - nextRow));
            }
            // The copy is used for its start tag, now without a repeat count; otherwise the filled
            // line would be printed as often as the template row was repeated.
            const XmlNode single = Repeated(row, QStringLiteral("number-rows-repeated"), 1);
            StartElement(out, single.namespaceUri, single.name, single.namespaces, single.attributes);
            WriteRowCells(out, row, target.value());
            out.writeEndElement();
            nextRow = target.key() + 1;
            // Erasing gives the following entry, so the loop goes on without a new search, and the
            // row is not written a second time by WriteMissingRows.
            target = pending.erase(target);
        }
        if (nextRow <= last) {
            WriteNode(out, Repeated(row, QStringLiteral("number-rows-repeated"), last - nextRow + 1));
        }
        nextRow = last + 1;
    }

    // Rows to fill below the last stored row.
    void WriteMissingRows(QXmlStreamWriter& out) {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            if (it.key() > nextRow) {
                out.writeStartElement(TableNs, QStringLiteral("table-row"));
                out.writeAttribute(TableNs, QStringLiteral("number-rows-repeated"),
                                   QString::number(it.key() - nextRow));
                // A table row must hold at least one cell, so the filler row gets a blank one.
                WriteBlankCells(out, 1);
                out.writeEndElement();
            }
            out.writeStartElement(TableNs, QStringLiteral("table-row"));
            // An empty node has no stored cells, so the whole row is built from the targets,
            // starting at column 1.
            WriteRowCells(out, XmlNode{}, it.value());
            out.writeEndElement();
            nextRow = it.key() + 1;
        }
        pending.clear();
    }

    // The certificate sheet opens with the template password and is keyed to the certificate
    // password in the copy (or left open); false when the template's key does not fit.
    bool ProtectCertificateSheet(const QXmlStreamAttributes& in, QXmlStreamAttributes& out) {
        const bool isProtected = in.value(TableNs, QStringLiteral("protected")) == QLatin1String("true");
        const QString key = in.value(TableNs, QStringLiteral("protection-key")).toString();
        // The password is compared only when the sheet is protected and carries a key; otherwise
        // there is nothing to compare it with and the sheet is accepted.
        if (isProtected && !key.isEmpty()) {
            const QString digest =
                in.value(TableNs, QStringLiteral("protection-key-digest-algorithm")).toString();
            // The key can be recomputed for SHA-256 alone, under either of its two names. A
            // missing digest name is treated as unknown too, since the format then implies another
            // digest.
            if (digest != ProtectionDigestSha256 && digest != ProtectionDigestSha256Dsig) {
                problem = TemplateProblem::UnknownProtection;
                return false;
            }
            // The decoded bytes are compared, so line breaks or blanks another tool left in the
            // Base64 text make no difference.
            if (QByteArray::fromBase64(key.toLatin1()) !=
                QByteArray::fromBase64(SheetProtectionKey(templatePassword).toLatin1())) {
                problem = TemplateProblem::WrongPassword;
                return false;
            }
        }
        // Drops what is set anew below, so that no attribute appears twice. The prefix test also
        // catches the names of a second digest, which would no longer belong to the new key.
        out = Without(in, [](const QXmlStreamAttribute& attribute) {
            const QString name = attribute.name().toString();
            return name.startsWith(QLatin1String("protection-key")) ||
                   IsAttribute(attribute, TableNs, QStringLiteral("protected")) ||
                   IsAttribute(attribute, TableNs, QStringLiteral("print-ranges")) ||
                   IsAttribute(attribute, TableNs, QStringLiteral("print"));
        });
        // What decides is whether a password was given at all: without one the "protected"
        // attribute stays away and the copy can be edited.
        if (certificatePassword) {
            out.append(TableNs, QStringLiteral("protected"), QStringLiteral("true"));
            out.append(TableNs, QStringLiteral("protection-key"), SheetProtectionKey(*certificatePassword));
            out.append(TableNs, QStringLiteral("protection-key-digest-algorithm"), ProtectionDigestSha256);
        }
        // The print range is set from the constant whatever the template says, so a range changed
        // in the template does not alter what is printed.
        out.append(TableNs, QStringLiteral("print-ranges"),
                   PrintRangeOfSheet(CertificateSheetName, CertificatePrintRange));
        return true;
    }
};

} // namespace

// SHA-256 of the password's UTF-8 bytes as Base64: 32 bytes become 44 characters. Writing a key
// and checking one both go through here, so a change would make existing templates fail with
// WrongPassword.
QString SheetProtectionKey(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toBase64());
}

// Reads the letters as a number in base 26 without a zero, A being 1: "C17" is column 3, row 17,
// and "AB12" is column 1 * 26 + 2 = 28, row 12. Small letters are accepted. An address that does
// not fit gives an empty position, which callers recognise by its row not being above 0.
CellPosition ParseCellAddress(const QString& address) {
    qsizetype i = 0;
    int column = 0;
    // Letters outside ASCII are refused because the distance from 'A' would mean nothing for them.
    while (i < address.size() && address[i].isLetter() && address[i].unicode() < 128) {
        column = column * 26 + (address[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // The digit test also turns away a sign, which the number conversion would accept: "C+5" is
    // not an address.
    if (column == 0 || i == address.size() || !address[i].isDigit())
        return {};
    bool ok = false;
    const int row = address.mid(i).toInt(&ok);
    // Catches row 0, characters behind the number, as in "C1x", and numbers too large for an int.
    if (!ok || row < 1)
        return {};
    return {column, row};
}

// Styles, page setup and sheet go into one XML document, with the styles ahead of the body as the
// format requires.
QByteArray CertificateTemplateDocument(const QString& templatePassword) {
    QByteArray document;
    QXmlStreamWriter out(&document);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(1);
    out.writeStartDocument();
    // Declared before the first element, the prefixes belong to the root and hold for the whole
    // document.
    out.writeNamespace(OfficeNs, QStringLiteral("office"));
    out.writeNamespace(StyleNs, QStringLiteral("style"));
    out.writeNamespace(TextNs, QStringLiteral("text"));
    out.writeNamespace(TableNs, QStringLiteral("table"));
    out.writeNamespace(FoNs, QStringLiteral("fo"));
    out.writeStartElement(OfficeNs, QStringLiteral("document"));
    out.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.3"));
    out.writeAttribute(OfficeNs, QStringLiteral("mimetype"),
                       QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    WriteTemplateStyles(out);
    out.writeStartElement(OfficeNs, QStringLiteral("body"));
    out.writeStartElement(OfficeNs, QStringLiteral("spreadsheet"));
    WriteTemplateSheet(out, templatePassword);
    out.writeEndElement(); // spreadsheet
    out.writeEndElement(); // body
    out.writeEndElement(); // document
    out.writeEndDocument();
    return document;
}

// The file is written under a temporary name and takes the place of path at the commit, so a
// failed write leaves an existing template as it was. The error text is optional; error may be
// null.
bool WriteCertificateTemplate(const QString& path, const QString& templatePassword, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(CertificateTemplateDocument(templatePassword)) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Copies the template in one pass and fills the cells on the way. The document in the result is
// meant for use only when its problem is None. An address that cannot be read is skipped without a
// report, and of two cells with the same address the later one counts.
FilledCertificate FillCertificate(const QByteArray& templateDocument, const QString& templatePassword,
                                  const QList<CertificateCell>& cells,
                                  const std::optional<QString>& certificatePassword) {
    Filler filler;
    filler.templatePassword = templatePassword;
    filler.certificatePassword = certificatePassword;
    for (const CertificateCell& cell : cells) {
        const CellPosition at = ParseCellAddress(cell.address);
        if (at.row > 0)
            filler.pending[at.row][at.column] = cell.text;
    }

    FilledCertificate result;
    QXmlStreamReader in(templateDocument);
    // Automatic indenting stays off here: the template's own white space is copied as text, and
    // added blanks could end up inside cell texts.
    QXmlStreamWriter out(&result.document);
    // Each element's parent, to tell a sheet from a table inside an embedded object.
    std::vector<std::pair<QString, QString>> open;
    int sheetDepth = -1; // depth of the certificate sheet while inside it
    bool sheetFound = false;

    // Ends at the end of the document, at the first XML error (which the reader also reports as
    // its end), or when the template's protection is refused.
    while (!in.atEnd() && filler.problem == TemplateProblem::None) {
        const QXmlStreamReader::TokenType token = in.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString ns = in.namespaceUri().toString();
            const QString name = in.name().toString();
            // Applies at whatever depth inside the sheet, so rows within a row group are counted
            // as well. ReadElement also consumes the row's end tag, which is why nothing is put on
            // the stack of open elements.
            if (sheetDepth >= 0 && ns == TableNs && name == QLatin1String("table-row")) {
                filler.WriteRow(out, ReadElement(in));
                continue;
            }
            QXmlStreamAttributes attributes = in.attributes();
            const bool isSheet = ns == TableNs && name == QLatin1String("table") && !open.empty() &&
                                 open.back().first == OfficeNs &&
                                 open.back().second == QLatin1String("spreadsheet");
            // The first sheet of that name is the certificate; a later one with the same name is
            // treated like the other sheets.
            if (isSheet && !sheetFound &&
                attributes.value(TableNs, QStringLiteral("name")) == CertificateSheetName) {
                sheetFound = true;
                if (!filler.ProtectCertificateSheet(in.attributes(), attributes))
                    break;
                // Taken before the sheet itself is put on the stack. With document, body and
                // spreadsheet open this is 3, and the stack is back at 3 once the sheet's end tag
                // has been taken off.
                sheetDepth = int(open.size());
            } else if (isSheet) {
                // The other sheets stay in the copy, since cells may refer to them, but are kept
                // out of the printed certificate.
                attributes = Without(attributes, [](const QXmlStreamAttribute& attribute) {
                    return IsAttribute(attribute, TableNs, QStringLiteral("print"));
                });
                attributes.append(TableNs, QStringLiteral("print"), QStringLiteral("false"));
            }
            StartElement(out, ns, name, in.namespaceDeclarations(), attributes);
            open.emplace_back(ns, name);
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
            // The end tag has been read but not yet written, which is the last moment at which
            // missing rows still land inside the sheet. Resetting the depth lets rows of later
            // sheets pass through unchanged.
            if (sheetDepth >= 0 && int(open.size()) == sheetDepth) {
                filler.WriteMissingRows(out);
                sheetDepth = -1;
            }
        }
        out.writeCurrentToken(in);
    }

    // A refused protection comes first because it stops the pass early, before the reader could
    // meet an error. An XML error comes before a missing sheet, as the sheet may lie behind the
    // point where reading stopped. The half-written document is emptied in each case.
    if (filler.problem != TemplateProblem::None) {
        result.problem = filler.problem;
        result.document.clear();
    } else if (in.hasError()) {
        result.problem = TemplateProblem::Unreadable;
        result.detail = QStringLiteral("%1 (line %2, column %3)")
                            .arg(in.errorString())
                            .arg(in.lineNumber())
                            .arg(in.columnNumber());
        result.document.clear();
    } else if (!sheetFound) {
        result.problem = TemplateProblem::NoSheet;
        result.document.clear();
    }
    return result;
}

// Runs a full fill with nothing to fill and discards the copy, so a template is judged by the very
// rules that apply when a certificate is made. The template password doubles as the certificate
// password, which has no effect on the verdict. Detail may be null; otherwise it is overwritten
// whatever the outcome.
TemplateProblem CheckCertificateTemplate(const QByteArray& templateDocument, const QString& templatePassword,
                                         QString* detail) {
    const FilledCertificate checked =
        FillCertificate(templateDocument, templatePassword, {}, templatePassword);
    if (detail)
        *detail = checked.detail;
    return checked.problem;
}
