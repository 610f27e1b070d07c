// The CAL certificate: the template and its filling, and the certificate button's work against
// the meter emulator, with a stand-in office program (and the real one when it is installed).
#include "core/cal/CalLog.h"
#include "core/cal/CertificateTemplate.h"
#include "support/ui/WindowRig.h"
#include "ui/cal/CertificateButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <map>

namespace {

// Test values of the certificate workbook's two passwords.
const QString TemplatePassword = QStringLiteral("tpl739");
// Must differ from the template password: the tests compare protection keys to see that the filled
// sheet is locked with this one and no longer with the template's.
const QString CertificatePassword = QStringLiteral("crt48261");

// Attributes are looked up by namespace address and not by prefix, so a document may bind any
// prefix it likes to these two.
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

using Cells = std::map<QString, QString>;

// A missing file and an empty one both give an empty array. Checks such as startsWith("%PDF") fail
// for either; where existence itself matters the tests ask QFileInfo::exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held, since WriteOnly truncates it. The folder must exist already,
// because QFile makes none. A short write counts as a failure.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A reader's view of a sheet: cell texts by address (repeated rows and cells counted, counted
// spaces expanded) and the sheet's own attributes.
struct SheetView {
    // Tells a sheet that is absent from one that is there but has no text; both leave the map of
    // cells empty.
    bool found = false;
    // Keyed by address, such as "C9", with an entry just for cells that have text. Looking up a
    // blank cell with at() throws, so a test that may meet one asks count() first.
    Cells cells;
    QXmlStreamAttributes attributes;
};

// Expects the reader on the start of a paragraph and leaves it on that paragraph's end, which
// ReadSheet relies on to find the end of the cell. OpenDocument stores runs of blanks as counted
// elements: a count of 3 adds three blanks, and one without a count reads as 0, which max() raises
// to 1.
QString ParagraphText(QXmlStreamReader& in) {
    QString text;
    while (in.readNext() != QXmlStreamReader::EndElement || in.name() != QLatin1String("p")) {
        // After a parse error readNext gives no end element any more, so without this exit the
        // loop would never end.
        if (in.hasError())
            return text;
        if (in.isCharacters())
            text += in.text();
        else if (in.isStartElement() && in.name() == QLatin1String("s"))
            text += QString(std::max(1, in.attributes().value(TextNs, QStringLiteral("c")).toInt()), u' ');
        else if (in.isStartElement() && in.name() == QLatin1String("tab"))
            text += u'\t';
    }
    return text;
}

// Walks the document once, keeping the 1-based row and column of the next cell. In CompactDocument
// the first row is 1, the next element stands for 7 rows (2 to 8), so the row after it is 9; there
// the empty first cell moves the column to 2 and "Date:" lands at B9.
SheetView ReadSheet(const QByteArray& document, const QString& sheet) {
    SheetView view;
    QXmlStreamReader in(document);
    int row = 0;
    int column = 0;
    int rowRepeat = 1;
    bool inSheet = false;
    while (!in.atEnd()) {
        in.readNext();
        // Ends the sheet at its own closing tag, so that rows of a sheet after it are not added to
        // the view.
        if (in.isEndElement() && in.namespaceUri() == TableNs && in.name() == QLatin1String("table"))
            inSheet = false;
        // The row moves on at the end tag, by the whole repeat count, so that the cells inside
        // still see the first row their element stands for.
        if (in.isEndElement() && inSheet && in.name() == QLatin1String("table-row"))
            row += rowRepeat;
        // Past this point just the start tags of table elements matter. Paragraphs are read inside
        // the cell branch, which takes them from the reader itself.
        if (!in.isStartElement() || in.namespaceUri() != TableNs)
            continue;
        const QXmlStreamAttributes attributes = in.attributes();
        if (in.name() == QLatin1String("table") &&
            attributes.value(TableNs, QStringLiteral("name")) == sheet) {
            inSheet = view.found = true;
            view.attributes = attributes;
            // Counting starts at the sheet that was asked for, so rows of sheets before it do not
            // shift the addresses.
            row = 1;
        } else if (inSheet && in.name() == QLatin1String("table-row")) {
            // A missing attribute reads as 0, which max() turns into the single row it means.
            rowRepeat =
                std::max(1, attributes.value(TableNs, QStringLiteral("number-rows-repeated")).toInt());
            column = 1;
        } else if (inSheet && (in.name() == QLatin1String("table-cell") ||
                               in.name() == QLatin1String("covered-table-cell"))) {
            // A covered cell takes up columns like any other. In row 13 of CompactDocument the
            // merged label is A13, the covered cell is B13, and the value after it is therefore
            // C13 and not B13.
            const int span =
                std::max(1, attributes.value(TableNs, QStringLiteral("number-columns-repeated")).toInt());
            QString text;
            // ParagraphText takes each paragraph up to and including its end tag, so the next end
            // tag seen here is the cell's own. Several paragraphs of a cell are joined without a
            // separator.
            while (in.readNext() != QXmlStreamReader::EndElement && !in.hasError())
                if (in.isStartElement() && in.name() == QLatin1String("p"))
                    text += ParagraphText(in);
            // Blank cells must be skipped: the last row element of CompactDocument alone stands
            // for 1048563 rows of 1024 cells, and each would get an entry. Text is copied to every
            // repeated place, so "Head" with a repeat of 2 is found at A1 and B1. The address has
            // a single letter (column 3 gives 'C'), which covers columns A to Z.
            if (!text.isEmpty())
                for (int i = 0; i < span; ++i)
                    for (int r = 0; r < rowRepeat; ++r)
                        view.cells[QChar(u'A' + column + i - 1) + QString::number(row + r)] = text;
            column += span;
        }
    }
    // Reading stops at a parse error too, and the view then holds what came before it.
    return view;
}

// The same ten addresses as the keys of SomeCells. The fixed order makes two FilledCells texts
// comparable as plain strings.
const QStringList FilledAddresses{"C9", "E9", "C11", "C13", "C17", "C23", "C25", "C27", "C29", "C31"};

// The filled cells of a sheet, one "address=text" line each, for comparing.
QString FilledCells(const SheetView& view) {
    // A cell that is absent and one with empty text both give "C9=". An expected empty text
    // therefore matches a sheet in which the cell has no text, as in the rows without a log
    // record. Having all ten in one string also shows every address when a comparison fails.
    QString filled;
    for (const QString& address : FilledAddresses)
        filled += address + u'=' + (view.cells.count(address) ? view.cells.at(address) : QString()) + u'\n';
    return filled;
}

// Sends the expected texts through FilledCells as well, so that both sides of a comparison have
// the same order and the same form for empty cells.
QString Describe(const Cells& cells) {
    SheetView view;
    view.cells = cells;
    return FilledCells(view);
}

// The map sorts addresses as text, so C11 to C31 come before C9 and E9. The filling thus gets its
// cells in an order that is not the sheet's, and has to cope with a row above the ones already
// done.
QList<CertificateCell> ToCells(const Cells& cells) {
    QList<CertificateCell> list;
    for (const auto& [address, text] : cells)
        list << CertificateCell{address, text};
    return list;
}

// Texts that are easily damaged on the way through XML: a blank at the end and at the start, two
// blanks in a row, a tab, and the characters that markup needs escaped. They must be read back
// exactly as given here.
const Cells SomeCells{{"C9", "March 05 2024"}, {"E9", "14:03:59"},
                      {"C11", "V5.1,3.60"},    {"C13", "NX104233"},
                      {"C17", "CAL PASS "},    {"C23", "0.12%"},
                      {"C25", " 21.4 C"},      {"C27", "tag  <&> \""},
                      {"C29", "J. Doe"},       {"C31", "two  blanks\tand a tab"}};

// A sheet as an office program stores it: rows and cells repeated to the sheet's end, a merged
// cell, a value with a formula where a text goes, and another sheet before it.
QByteArray CompactDocument() {
    // The repeats add up to a full sheet: 1 + 7 + 1 + 3 + 1 + 1048563 rows are 1048576, and each
    // row has 1024 cells. C9 to E9 are one element repeated 3 times, so filling C9 and E9 means
    // splitting it. C13 holds a formula. KEY is a mark that WithKey replaces. The text starts
    // right after the bracket because an XML declaration may have nothing before it.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Notes" table:print="true"><table:table-row><table:table-cell office:value-type="string"><text:p>kept</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="CAL certificate" table:protected="true" table:protection-key="KEY"
 table:protection-key-digest-algorithm="http://www.w3.org/2000/09/xmldsig#sha256">
<table:table-column table:number-columns-repeated="1024"/>
<table:table-row><table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>Head</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1022"/></table:table-row>
<table:table-row table:number-rows-repeated="7"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
<table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>Date:</text:p></table:table-cell><table:table-cell table:style-name="ceValue" table:number-columns-repeated="3"/><table:table-cell table:number-columns-repeated="1019"/></table:table-row>
<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
<table:table-row><table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>Serial</text:p></table:table-cell><table:covered-table-cell/><table:table-cell table:formula="of:=1+2" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1021"/></table:table-row>
<table:table-row table:number-rows-repeated="1048563"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";
}

// A sheet that stops after its first row.
QByteArray SparseDocument() {
    // Has no protection and no key, and just A1 exists, so the filling has to add the rows down to
    // 31 and the protection itself.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>
<table:table table:name="CAL certificate"><table:table-row><table:table-cell office:value-type="string"><text:p>Head</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)";
}

// Works on its own copy of the document. The search is case-sensitive, so it hits the KEY mark and
// not the "protection-key" attribute names. What goes in is the key derived from the password,
// never the password.
QByteArray WithKey(QByteArray document, const QString& password) {
    return document.replace("KEY", SheetProtectionKey(password).toLatin1());
}

// The deviation follows the verdict, compared with its trailing blank: "CAL WARNING " gives 0.62,
// which the certificate shows as "0.62%", and any other verdict gives 0.12.
CalRecord Record(const QString& serial, double day, const QString& verdict, const QString& comment) {
    CalRecord record;
    record.SerialNumber = serial;
    record.RunTime = day;
    record.Deviation = verdict == QLatin1String("CAL WARNING ") ? 0.62 : 0.12;
    record.Verdict = verdict;
    record.Temperature = QStringLiteral(" 21.4 C");
    record.PerformedBy = QStringLiteral("J. Doe");
    record.MeterTag = QStringLiteral("FT-101");
    record.Comment = comment;
    return record;
}

// The whole part counts days and the fraction is the time of day: 14:03:59 is 50639 of 86400
// seconds, about 0.5861.
const double March05 = 45356 + (14 * 3600 + 3 * 60 + 59) / 86400.0; // March 05 2024 14:03:59
// One day after March05, so a record with this time is the later run although its time of day is
// earlier.
const double March06 = 45357 + (9 * 3600 + 30 * 60) / 86400.0;      // March 06 2024 09:30:00

// The meter, the installation, a template, a log folder and a stand-in office program that
// keeps a copy of the sheet it is given.
struct CertificateFixture {
    // Declared first and therefore destroyed last: the button and the setup that Make hands over
    // together with the rig's application are gone before it.
    WindowRig rig;
    QString logPath;
    QString pdfPath;
    QString templatePath;
    QString capturePath;
    // Filled by Start; a test changes single fields between Start and Make. Its functions hold a
    // pointer to this fixture, so the fixture must not be copied or moved.
    CertificateSetup setup;
    // Filled by the opening function that Start installs. A test that puts its own function there
    // leaves this list empty.
    QList<QUrl> opened;
    QStringList checked; // files asked about before opening
    QPushButton button;

    bool Start() {
        // Stops at the first step that fails, so the port is not opened without a meter. The tests
        // wrap Start in QVERIFY, which ends them there.
        if (!rig.StartMeter(5) || !rig.OpenMainPort(5))
            return false;
        // The setup has no field for the passwords set here; the certificate code gets them
        // through the application's installation settings, and one test leaves out one of the two.
        rig.installation.SetValueForTest(InstallationKey::TemplatePassword, TemplatePassword);
        rig.installation.SetValueForTest(InstallationKey::CertificatePassword, CertificatePassword);
        templatePath = rig.folder.filePath(CertificateTemplateFileName);
        // Makes the folder but no log in it, so that each test decides whether a log exists. The
        // PDF and the filled sheet are expected in this folder as well.
        QDir(rig.folder.path()).mkpath(QStringLiteral("log"));
        logPath = rig.folder.filePath(QStringLiteral("log/CAL_log.txt"));
        // Spelled out with the emulated meter's serial number and not taken from
        // CertificatePdfPath, so that the tests do not check that function against itself.
        pdfPath = rig.folder.filePath(QStringLiteral("log/NX104233_S_CAL_Cert.pdf"));
        capturePath = rig.folder.filePath(QStringLiteral("exported.fods"));
        setup.templateFile = templatePath;
        // Two minutes, enough for the real office program to start. The tests of a failing export
        // lower it to half a second.
        setup.exportTimeoutMs = 120000;
        // Does what a working desktop would: takes the address and reports success, without
        // starting any program.
        setup.openDocument = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // The template is written with the same password that the installation settings got above;
        // another one would be refused as a wrong password.
        return WriteCertificateTemplate(templatePath, TemplatePassword, nullptr) && UseOffice("fake");
    }

    // "fake" writes a small PDF, "fail" ends with an error, "hang" never ends, "real" runs the
    // installed office program.
    bool UseOffice(const QString& mode) {
        // Picks the last part of the shell script; the part that finds the arguments and keeps a
        // copy is the same for all modes. With "fake", printf turns "%%" into "%", so the file
        // begins with "%PDF", and it takes the sheet's name with .pdf for .fods. With "hang", exec
        // puts sleep in the shell's place, so that ending the program ends the sleep too and
        // leaves no child behind.
        QString action;
        if (mode == QLatin1String("fake"))
            action = QStringLiteral(
                "printf '%%PDF-1.4\\n%% stand-in\\n' > \"$outdir/$(basename \"$input\" .fods).pdf\"");
        else if (mode == QLatin1String("fail"))
            action = QStringLiteral("echo 'conversion failed' >&2; exit 1");
        else if (mode == QLatin1String("hang"))
            action = QStringLiteral("exec sleep 60");
        else
            action = QStringLiteral("exec '%1' \"$@\"").arg(QStandardPaths::findExecutable("soffice"));
        // The loop remembers the argument before the current one: for "--outdir /w a.fods" it sets
        // outdir to /w and ends with a.fods, the last argument, as input. The copy is made before
        // the action, so it is there even when the action fails or hangs. Passing both texts to
        // one arg() call puts them in at once, so percent signs inside the action are not taken
        // for places to fill.
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "for arg do\n"
                                              "  [ \"$previous\" = --outdir ] && outdir=$arg\n"
                                              "  previous=$arg; input=$arg\n"
                                              "done\n"
                                              "cp \"$input\" '%1'; echo \"$input\" > '%1.path'\n%2\n")
                                   .arg(capturePath, action);
        // Each mode gets its own file name, so a test that calls this again after Start points the
        // setup at a new script and leaves the "fake" one alone.
        setup.officeProgram = rig.folder.filePath(QStringLiteral("office-") + mode);
        QFile file(setup.officeProgram);
        // The owner's execute permission is needed to start the script as a program. The file is
        // closed when this returns, before Make can run it.
        return file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0 &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void Make() {
        // Drops what the meter was asked while the rig was started, so that Requests() afterwards
        // lists the certificate's own requests alone.
        rig.meter->clearTranscript();
        MakeCalCertificate(*rig.app, logPath, &button, setup);
    }

    // The desktop as it is with a launcher but no program for the file's kind: opening still
    // reports success.
    void NoViewer() {
        // The opening function from Start stays in place and would still report success. An empty
        // list of opened files therefore shows that the viewer question was asked first and its
        // answer respected.
        setup.hasViewer = [this](const QString& file) {
            checked << file;
            return false;
        };
    }

    // Also true for a program that failed or was stopped for taking too long, because the script
    // copies the sheet before anything else.
    bool OfficeRan() const { return QFileInfo::exists(capturePath); }
    // The sheet as the office program received it. It has to be read from the copy, since the
    // original's work folder is removed by the end of Make.
    QByteArray Exported() const { return ReadAll(capturePath); }
    // The work folder the office program was given; it is to be gone afterwards.
    QString WorkFolder() const {
        // The script wrote the path with echo, hence the line end to trim. Has a meaning just
        // after the office program ran; otherwise there is no path to read.
        return QFileInfo(QString::fromUtf8(ReadAll(capturePath + QStringLiteral(".path"))).trimmed()).path();
    }

    // Every text the technician was shown.
    QString Shown() const {
        // Includes the detail texts, so that the search for passwords covers what stands behind a
        // message as well as the message.
        QString all;
        for (const ScriptedPrompts::Shown& box : rig.prompts.shown)
            all += box.text + u'\n' + box.detail + u'\n';
        return all;
    }
};

void VerifyNoSecretIn(const QByteArray& bytes) {
    // A QVERIFY in a helper returns from the helper alone: the test is marked as failed, but the
    // caller goes on with its next line.
    QVERIFY(!bytes.contains(TemplatePassword.toUtf8()));
    QVERIFY(!bytes.contains(CertificatePassword.toUtf8()));
}

} // namespace

// Lets the test data tables hold this type; addColumn and QFETCH pass values through QVariant,
// which must know it.
Q_DECLARE_METATYPE(CalRecord)
Q_DECLARE_METATYPE(TemplateProblem)

class TestCertificate : public QObject {
    Q_OBJECT
private slots:
    void pdfPathIsBesideTheLog_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("pdf");
        QTest::newRow("log folder") << "/home/tech/Tavrin/NorixView/CAL_log.txt"
                                    << "NX104233"
                                    << "/home/tech/Tavrin/NorixView/NX104233_S_CAL_Cert.pdf";
        // An empty serial number is no error: the name then starts with the underscore of its
        // fixed ending.
        QTest::newRow("no serial") << "/data/CAL_log.txt"
                                   << ""
                                   << "/data/_S_CAL_Cert.pdf";
        QTest::newRow("log at the root") << "/CAL_log.txt"
                                         << "NX1"
                                         << "/NX1_S_CAL_Cert.pdf";
        // A log path without a folder gives the root and not the working directory, so the result
        // does not depend on where the program was started.
        QTest::newRow("no folder: the root") << "CAL_log.txt"
                                             << "NX1"
                                             << "/NX1_S_CAL_Cert.pdf";
        // The serial number comes from the meter: nothing in it may move the certificate elsewhere.
        QTest::newRow("serial leading up folders") << "/data/CAL_log.txt"
                                                   << "NX/../../etc/x"
                                                   << "/data/NX__.__._etc_x_S_CAL_Cert.pdf";
        // Of two dots in a row the first becomes an underscore, so ".." turns into "_.". In the
        // row above, each slash becomes an underscore too: "NX/../../etc/x" reads "NX", "_", "_.",
        // "_", "_.", "_etc_x".
        QTest::newRow("serial that is the parent folder") << "/data/CAL_log.txt"
                                                          << ".."
                                                          << "/data/_._S_CAL_Cert.pdf";
        QTest::newRow("drive and backslash") << "/data/CAL_log.txt"
                                             << "C:\\x"
                                             << "/data/C__x_S_CAL_Cert.pdf";
        // One underscore for each character: tab, return, line feed and delete give four. The last
        // three stand next to the one that begins the ending, which makes four in a row after the
        // 1.
        QTest::newRow("control characters") << "/data/CAL_log.txt"
                                            << "NX\t1\r\n\x7f"
                                            << "/data/NX_1____S_CAL_Cert.pdf";
        QTest::newRow("characters no file name holds") << "/data/CAL_log.txt"
                                                       << "A<B>C\"D|E?F*"
                                                       << "/data/A_B_C_D_E_F__S_CAL_Cert.pdf";
        // A single dot and a blank are harmless in a name and keep serial numbers readable; the
        // rule for dots is about pairs.
        QTest::newRow("a dot and blanks stay") << "/data/CAL_log.txt"
                                               << "NX 10.4"
                                               << "/data/NX 10.4_S_CAL_Cert.pdf";
    }
    void pdfPathIsBesideTheLog() {
        QFETCH(QString, log);
        QFETCH(QString, serial);
        QFETCH(QString, pdf);
        // Compares text alone. None of the folders in the table has to exist, and nothing is
        // written.
        QCOMPARE(CertificatePdfPath(log, serial), pdf);
    }

    // The first column lists the places that get a template, the second the folder whose template
    // must win. An empty second column means that none is found.
    void templateIsTheFirstOneFound_data() {
        QTest::addColumn<QStringList>("holding");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program first")
            << QStringList{"opt/bin", "opt/etc/norixview", "etc/norixview"} << "opt/bin";
        QTest::newRow("installation folder beside the program")
            << QStringList{"opt/etc/norixview", "etc/norixview"} << "opt/etc/norixview";
        QTest::newRow("system installation folder") << QStringList{"etc/norixview"} << "etc/norixview";
        // The search has to pass over a folder that merely has the template's name and go on to
        // the next place.
        QTest::newRow("a folder of that name is no template")
            << QStringList{"opt/bin/" + CertificateTemplateFileName + "/", "etc/norixview"}
            << "etc/norixview";
        QTest::newRow("nowhere") << QStringList{} << "";
    }
    void templateIsTheFirstOneFound() {
        QFETCH(QStringList, holding);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QStringList folders = CertificateTemplateFolders(root.filePath(QStringLiteral("opt/bin")));
        // Checks the real list, with the absolute system folder, before its last entry is
        // exchanged. The search below then does not depend on what is installed on the machine
        // that runs the test.
        QCOMPARE(folders, (QStringList{root.filePath("opt/bin"), root.filePath("opt/etc/norixview"),
                                       QStringLiteral("/etc/norixview")}));
        // The system folder's stand-in.
        folders.last() = root.filePath(QStringLiteral("etc/norixview"));
        // A place ending in "/" is a folder made there, not a template.
        for (const QString& place : holding) {
            // Makes the whole path, which for a place ending in "/" includes the folder with the
            // template's name. Elsewhere a one-letter file is enough, as the search does not look
            // into the template.
            QVERIFY(QDir(root.path()).mkpath(place));
            if (!place.endsWith(u'/'))
                QVERIFY(WriteAll(QDir(root.filePath(place)).filePath(CertificateTemplateFileName), "t"));
        }
        QCOMPARE(FindCertificateTemplate(folders),
                 found.isEmpty() ? QString()
                                 : QDir(root.filePath(found)).filePath(CertificateTemplateFileName));
    }

    // Three ways in which a sheet can hold, or lack, the cells to fill. The label column names a
    // cell that must still have its text afterwards, which shows that splitting or adding rows has
    // not moved the others.
    void fillSetsTheCellsOfEveryLayout_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("labelAddress");
        QTest::addColumn<QString>("label");
        QTest::newRow("template") << CertificateTemplateDocument(TemplatePassword) << "B13"
                                  << "Serial number:";
        QTest::newRow("repeated rows and cells") << WithKey(CompactDocument(), TemplatePassword) << "B9"
                                                 << "Date:";
        QTest::newRow("rows missing") << SparseDocument() << "A1"
                                      << "Head";
    }
    void fillSetsTheCellsOfEveryLayout() {
        QFETCH(QByteArray, document);
        QFETCH(QString, labelAddress);
        QFETCH(QString, label);
        const FilledCertificate filled =
            FillCertificate(document, TemplatePassword, ToCells(SomeCells), CertificatePassword);
        QCOMPARE(filled.problem, TemplateProblem::None);
        const SheetView sheet = ReadSheet(filled.document, CertificateSheetName);
        // Comes before the cell lookups, because at() throws when the sheet was not found and the
        // map is empty.
        QVERIFY(sheet.found);
        QCOMPARE(FilledCells(sheet), Describe(SomeCells));
        QCOMPARE(sheet.cells.at(labelAddress), label);
        // The sheet came with the key of the template password, or with none in the sparse case,
        // and must leave with that of the certificate password.
        QCOMPARE(sheet.attributes.value(TableNs, "protection-key"), SheetProtectionKey(CertificatePassword));
        QCOMPARE(sheet.attributes.value(TableNs, "protection-key-digest-algorithm"), ProtectionDigestSha256);
        // The range is set for the sparse sheet too, which has a single row at first. The sheet's
        // name stands in quotes because it contains a blank.
        QCOMPARE(sheet.attributes.value(TableNs, "print-ranges"),
                 QStringLiteral("'CAL certificate'.A1:'CAL certificate'.H39"));
        VerifyNoSecretIn(filled.document);
    }

    void fillKeepsTheRestOfTheWorkbook() {
        const FilledCertificate filled =
            FillCertificate(WithKey(CompactDocument(), TemplatePassword), TemplatePassword,
                            ToCells(SomeCells), CertificatePassword);
        const SheetView sheet = ReadSheet(filled.document, CertificateSheetName);
        // A1 and B1 are one repeated element in the source. Both must still read "Head", whether
        // the filling left the element whole or split it.
        QCOMPARE(sheet.cells.at("A1"), QStringLiteral("Head"));
        QCOMPARE(sheet.cells.at("B1"), QStringLiteral("Head"));
        QCOMPARE(sheet.cells.at("A13"), QStringLiteral("Serial"));
        // D9 lies between C9 and E9 in the same repeated element. Filling the two must not spill
        // text into the one between them.
        QCOMPARE(sheet.cells.count("D9"), size_t(0));
        // C13 had this formula before it got the serial number. If it stayed, an office program
        // could calculate it again and show 3 in place of the serial number.
        QVERIFY(!filled.document.contains("of:=1+2"));
        // Only the certificate is printed.
        const SheetView notes = ReadSheet(filled.document, QStringLiteral("Notes"));
        QCOMPARE(notes.cells.at("A1"), QStringLiteral("kept"));
        // The source says "true" here, so the filling must have changed it; the sheet's text,
        // checked above, stays as it was.
        QCOMPARE(notes.attributes.value(TableNs, "print"), QStringLiteral("false"));
    }

    void fillRefusesTemplatesItCannotOpen_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<TemplateProblem>("problem");
        // The document is whole and valid and differs just in its password, so nothing but the
        // comparison of keys can refuse it.
        QTest::newRow("another password")
            << CertificateTemplateDocument(QStringLiteral("other1")) << TemplateProblem::WrongPassword;
        QTest::newRow("no certificate sheet")
            << QByteArray(CompactDocument()).replace("\"CAL certificate\"", "\"Sheet2\"")
            << TemplateProblem::NoSheet;
        // The key is the right one for the password and only the name of the digest changes. It
        // must be reported as an unknown protection and not as a wrong password.
        QTest::newRow("unknown digest")
            << WithKey(CompactDocument(), TemplatePassword).replace("xmldsig#sha256", "xmldsig#sha1")
            << TemplateProblem::UnknownProtection;
        // The first 5000 bytes end in the middle of the XML, so the reader meets the end too
        // early.
        QTest::newRow("cut short") << CertificateTemplateDocument(TemplatePassword).left(5000)
                                   << TemplateProblem::Unreadable;
    }
    void fillRefusesTemplatesItCannotOpen() {
        QFETCH(QByteArray, document);
        QFETCH(TemplateProblem, problem);
        const FilledCertificate filled =
            FillCertificate(document, TemplatePassword, ToCells(SomeCells), CertificatePassword);
        QCOMPARE(filled.problem, problem);
        // A refusal gives no half-filled document that a caller might go on to export.
        QVERIFY(filled.document.isEmpty());
        // The check without filling must name the same problem, so that the two cannot disagree
        // about a template.
        QCOMPARE(CheckCertificateTemplate(document, TemplatePassword), problem);
    }

    void certificateShowsTheMetersLastRun_data() {
        QTest::addColumn<QList<CalRecord>>("log");
        QTest::addColumn<bool>("logExists");
        QTest::addColumn<QStringList>("fromLog"); // C9 E9 C17 C23 C25 C27 C29 C31
        // The last record belongs to another meter, as does the one between the two runs. Taking
        // simply the last record, or the first one with this serial number, gives a wrong
        // certificate.
        const QList<CalRecord> twoRuns{Record("NX104233", March05, "CAL PASS ", "first run"),
                                       Record("NX999999", March05, "CAL FAIL ", "another meter"),
                                       Record("NX104233", March06, "CAL WARNING ", "second run"),
                                       Record("NX777777", March06, "CAL FAIL ", "another meter")};
        QTest::newRow("the later of two runs")
            << twoRuns << true << QStringList{"March 06 2024", "09:30:00", "CAL WARNING ", "0.62%",
                                              " 21.4 C",       "FT-101",   "J. Doe",       "second run"};
        // Without a record the date and time show dashes and the other cells of the log stay
        // empty; the certificate is still made.
        QTest::newRow("no log") << QList<CalRecord>{} << false
                                << QStringList{"----", "----", "", "", "", "", "", ""};
        QTest::newRow("other meters only") << QList<CalRecord>{Record("NX999999", March05, "CAL PASS ", "x")}
                                           << true << QStringList{"----", "----", "", "", "", "", "", ""};
    }
    void certificateShowsTheMetersLastRun() {
        QFETCH(QList<CalRecord>, log);
        QFETCH(bool, logExists);
        QFETCH(QStringList, fromLog);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        for (const CalRecord& record : log)
            QVERIFY(AppendCalRecord(fixture.logPath, record));
        // Checks the test's own setting: appending a record creates the log, and without records
        // there must be none.
        QCOMPARE(QFileInfo::exists(fixture.logPath), logExists);

        fixture.Make();

        // Exactly these two requests, in this order; Make cleared the transcript just before.
        QCOMPARE(fixture.rig.Requests(), (std::vector<std::string>{"R 034", "R 23"}));
        // C11 and C13 are the same in every row of the table, with a log or without, since they do
        // not come from the log. The other eight follow the order given at the fromLog column.
        const Cells expected{{"C9", fromLog[0]},  {"E9", fromLog[1]},  {"C11", "V5.1,3.60"},
                             {"C13", "NX104233"}, {"C17", fromLog[2]}, {"C23", fromLog[3]},
                             {"C25", fromLog[4]}, {"C27", fromLog[5]}, {"C29", fromLog[6]},
                             {"C31", fromLog[7]}};
        const QByteArray exported = fixture.Exported();
        QCOMPARE(FilledCells(ReadSheet(exported, CertificateSheetName)), Describe(expected));
        QCOMPARE(ReadSheet(exported, CertificateSheetName).attributes.value(TableNs, "protection-key"),
                 SheetProtectionKey(CertificatePassword));
        VerifyNoSecretIn(exported);

        QVERIFY(ReadAll(fixture.pdfPath).startsWith("%PDF"));
        // Opened once, and from beside the log, not from the work folder that is deleted.
        QCOMPARE(fixture.opened, QList<QUrl>{QUrl::fromLocalFile(fixture.pdfPath)});
        QVERIFY(fixture.rig.prompts.shown.isEmpty());
        QVERIFY(fixture.button.isEnabled());
        // The path comes from what the script wrote down, so this looks at the folder really used.
        QVERIFY(!QFileInfo::exists(fixture.WorkFolder()));
    }

    void existingPdf_data() {
        QTest::addColumn<bool>("inUse");
        // The old file's text does not begin with "%PDF", so the check for that beginning proves
        // that it was replaced and not just left there.
        QTest::newRow("replaced") << false;
        QTest::newRow("cannot be deleted") << true;
    }
    void existingPdf() {
        QFETCH(bool, inUse);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        // A folder of the PDF's name cannot be deleted as a file, as an open PDF cannot be on
        // some systems.
        if (inUse)
            QVERIFY(QDir().mkpath(fixture.pdfPath + QStringLiteral("/open")));
        else
            QVERIFY(WriteAll(fixture.pdfPath, "old certificate"));

        fixture.Make();

        QVERIFY(fixture.button.isEnabled());
        if (inUse) {
            QCOMPARE(fixture.rig.prompts.Messages(),
                     QStringList{"Certificate file is currently open, please close to overwrite it."});
            // The refusal has to come before the export: whatever had the PDF's name is untouched,
            // and the office program was not even started.
            QVERIFY(QFileInfo(fixture.pdfPath).isDir());
            QVERIFY(!fixture.OfficeRan());
            QVERIFY(fixture.opened.isEmpty());
        } else {
            QVERIFY(fixture.rig.prompts.shown.isEmpty());
            QVERIFY(ReadAll(fixture.pdfPath).startsWith("%PDF"));
        }
    }

    // The certificate is made even where no PDF viewer is installed, and the technician is told
    // where. The desktop's opening says yes whenever a launcher exists, viewer or not.
    void noViewerSaysWhereTheCertificateIs_data() {
        QTest::addColumn<bool>("launcher");
        QTest::newRow("no launcher") << false;
        QTest::newRow("a launcher, no program for PDFs") << true;
    }
    void noViewerSaysWhereTheCertificateIs() {
        QFETCH(bool, launcher);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        if (launcher)
            fixture.NoViewer();
        else
            fixture.setup.openDocument = [](const QUrl&) { return false; };

        fixture.Make();

        QVERIFY(ReadAll(fixture.pdfPath).startsWith("%PDF"));
        // Both cases must end in the same message: an opening that reports failure, and a viewer
        // question answered with no while opening would report success.
        QCOMPARE(fixture.rig.prompts.Messages(),
                 QStringList{
                     QStringLiteral("The certificate was saved as %1, but no program was found to open it.")
                         .arg(fixture.pdfPath)});
        // Says most in the launcher case, where the opening function from Start would have added
        // the file. In the other case the test's own function records nothing.
        QVERIFY(fixture.opened.isEmpty());
        // The viewer question is put once, for the finished PDF. Without a launcher the test sets
        // no such function, so the list stays empty.
        QCOMPARE(fixture.checked, launcher ? QStringList{fixture.pdfPath} : QStringList{});
        QVERIFY(fixture.button.isEnabled());
    }

    // The first column picks what is taken away, the second is a part of the message that must
    // name it. For the passwords that is the name of the missing setting, not its value.
    void missingPiecesAreReported_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong template password")
            << "template password"
            << "does not open with this installation's template password";
        QTest::newRow("no template") << "template"
                                     << "was not found";
        QTest::newRow("no template in any folder") << "folders"
                                                   << "cal_certificate_template.fods was not found in";
        QTest::newRow("no office program") << "office"
                                           << "the office program \"/nonexistent/soffice\" was not found";
        QTest::newRow("no template password in the installation") << "TemplatePassword"
                                                                  << "TemplatePassword";
        QTest::newRow("no certificate password in the installation") << "CertificatePassword"
                                                                     << "CertificatePassword";
    }
    void missingPiecesAreReported() {
        QFETCH(QString, piece);
        QFETCH(QString, message);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        // Gives the meter a valid run, so that the piece taken away below is the one thing that
        // can stop the certificate.
        QVERIFY(AppendCalRecord(fixture.logPath, Record("NX104233", March05, "CAL PASS ", "run")));
        if (piece == QLatin1String("template password")) {
            QVERIFY(WriteCertificateTemplate(fixture.templatePath, QStringLiteral("other1"), nullptr));
        } else if (piece == QLatin1String("template")) {
            QVERIFY(QFile::remove(fixture.templatePath));
        } else if (piece == QLatin1String("folders")) {
            // The log's folder exists but holds no template, so the search gives an empty path,
            // and the message has to list the folders that were searched.
            fixture.setup.templateFolders = QStringList{fixture.rig.folder.filePath(QStringLiteral("log"))};
            fixture.setup.templateFile = FindCertificateTemplate(fixture.setup.templateFolders);
        } else if (piece == QLatin1String("office")) {
            fixture.setup.officeProgram = QStringLiteral("/nonexistent/soffice");
        } else {
            // A fresh installation without that one key.
            fixture.rig.installation = InstallationSettings();
            // The setting that is put back; the one named by the piece stays missing.
            const QString other = piece == QLatin1String("TemplatePassword")
                                      ? InstallationKey::CertificatePassword
                                      : InstallationKey::TemplatePassword;
            fixture.rig.installation.SetValueForTest(
                other, piece == QLatin1String("TemplatePassword") ? CertificatePassword : TemplatePassword);
        }

        fixture.Make();

        const QStringList messages = fixture.rig.prompts.Messages();
        // One message and no more: the first problem ends the work and does not lead to others.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
        // Matches "template" and "template password" alone. The comparison is case-sensitive, so
        // the setting called TemplatePassword does not count.
        if (piece.startsWith(QLatin1String("template")))
            QVERIFY(messages.first().contains(fixture.templatePath));
        for (const QString& folder : fixture.setup.templateFolders)
            QVERIFY(messages.first().contains(folder));
        // A message about a password may name the setting but must not show either value.
        VerifyNoSecretIn(fixture.Shown().toUtf8());
        QVERIFY(fixture.button.isEnabled());
        QVERIFY(!fixture.OfficeRan());
        QVERIFY(!QFileInfo::exists(fixture.pdfPath));
        QVERIFY(fixture.opened.isEmpty());
        // Nothing beyond the serial number is asked of the meter.
        QCOMPARE(fixture.rig.Requests(), std::vector<std::string>{"R 034"});
    }

    // "Yes" opens the filled sheet unprotected from beside the log, where it stays after the
    // program ends; where nothing can open it, the technician is told where it is.
    void failedExportOffersTheFilledSheet_data() {
        QTest::addColumn<QString>("office");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("viewer"); // a program opens the sheet
        QTest::newRow("export error, view it") << "fail" << true << true;
        QTest::newRow("export error, view it, nothing opens it") << "fail" << true << false;
        QTest::newRow("export error, do not view") << "fail" << false << true;
        // The script sleeps for 60 seconds against a limit of 500 milliseconds, so this row passes
        // through the time limit and not through an exit code.
        QTest::newRow("export never ends") << "hang" << false << true;
    }
    void failedExportOffersTheFilledSheet() {
        QFETCH(QString, office);
        QFETCH(bool, view);
        QFETCH(bool, viewer);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(fixture.UseOffice(office));
        fixture.setup.exportTimeoutMs = 500;
        if (!viewer)
            fixture.NoViewer();
        // Has to be queued before Make, which asks its question while it runs.
        fixture.rig.prompts.messageAnswers << (view ? MsgAnswer::Yes : MsgAnswer::No);

        fixture.Make();

        const QString question =
            QStringLiteral("Error Detected in trying to created PDF, Do you want to view as Excel?");
        const QString sheetPath = fixture.rig.folder.filePath(QStringLiteral("log/NX104233_S_CAL_Cert.fods"));
        QStringList messages{question};
        if (view && !viewer)
            messages << QStringLiteral(
                            "The filled certificate sheet was saved as %1, but no program was found to "
                            "open it.")
                            .arg(sheetPath);
        QCOMPARE(fixture.rig.prompts.Messages(), messages);
        QCOMPARE(fixture.rig.prompts.shown.first().buttons, MsgButtons::YesNo);
        QVERIFY(!QFileInfo::exists(fixture.pdfPath));
        // Holds for the program that never ends as well: it must be stopped and its folder cleared
        // away before Make returns.
        QVERIFY(!QFileInfo::exists(fixture.WorkFolder()));
        QCOMPARE(fixture.opened,
                 view && viewer ? QList<QUrl>{QUrl::fromLocalFile(sheetPath)} : QList<QUrl>{});
        // The answer alone decides whether the sheet is kept. It stays when no program can open
        // it, since the message then tells the technician where it is.
        QCOMPARE(QFileInfo::exists(sheetPath), view);
        if (view) {
            const QByteArray document = ReadAll(sheetPath);
            const SheetView sheet = ReadSheet(document, CertificateSheetName);
            QCOMPARE(sheet.cells.at("C13"), QStringLiteral("NX104233"));
            // Both the protected mark and the key must be gone, or the office program would still
            // treat the cells as locked.
            QVERIFY(sheet.attributes.value(TableNs, "protected") != QLatin1String("true"));
            QVERIFY(sheet.attributes.value(TableNs, "protection-key").isEmpty());
            VerifyNoSecretIn(document);
        }
        // Disabled only while the office program holds the sheet.
        QCOMPARE(fixture.button.isEnabled(), !(view && viewer));
    }

    // "Yes" after a failed export asks before it replaces a sheet of an earlier export, and says
    // so when the log's folder takes no files, where the sheet cannot be kept either.
    void sheetBesideTheLog_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("replace");
        QTest::newRow("an earlier sheet, replace it") << "earlier sheet" << true;
        QTest::newRow("an earlier sheet, keep it") << "earlier sheet" << false;
        QTest::newRow("the folder refuses files") << "folder refuses" << true;
    }
    void sheetBesideTheLog() {
        QFETCH(QString, situation);
        QFETCH(bool, replace);
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        const QString question =
            QStringLiteral("Error Detected in trying to created PDF, Do you want to view as Excel?");
        // Not constant, because the case with the refusing folder moves the log and with it the
        // place of the sheet.
        QString sheetPath = fixture.rig.folder.filePath(QStringLiteral("log/NX104233_S_CAL_Cert.fods"));
        QStringList messages{question};
        if (situation == QLatin1String("folder refuses")) {
            // The export itself works; the PDF cannot be moved beside the log. A root user too is
            // refused new files in /proc.
            fixture.logPath = QStringLiteral("/proc/CAL_log.txt");
            sheetPath = QStringLiteral("/proc/NX104233_S_CAL_Cert.fods");
            messages << QStringLiteral("The PDF could not be written to /proc, and the filled certificate "
                                       "sheet cannot be kept there either: the folder refuses new files.");
        } else {
            // Here the export has to fail before the sheet comes into play. The other case keeps
            // the "fake" program from Start, which succeeds.
            QVERIFY(fixture.UseOffice("fail"));
            QVERIFY(WriteAll(sheetPath, "earlier sheet"));
            messages << QStringLiteral("The filled certificate sheet %1 already exists. Do you want to "
                                       "replace it?")
                            .arg(sheetPath);
        }
        // The first answer is for the question whether to view the sheet, the second for the
        // question whether to replace the earlier one.
        fixture.rig.prompts.messageAnswers << MsgAnswer::Yes << (replace ? MsgAnswer::Yes : MsgAnswer::No);

        fixture.Make();

        QCOMPARE(fixture.rig.prompts.Messages(), messages);
        if (situation == QLatin1String("folder refuses")) {
            QVERIFY(!QFileInfo::exists(sheetPath));
            QVERIFY(fixture.opened.isEmpty());
            QVERIFY(fixture.button.isEnabled());
        } else if (replace) {
            // Reads a real cell, because the earlier file, which is no sheet at all, would also
            // pass a test for mere existence.
            QCOMPARE(ReadSheet(ReadAll(sheetPath), CertificateSheetName).cells.at("C13"),
                     QStringLiteral("NX104233"));
            QCOMPARE(fixture.opened, QList<QUrl>{QUrl::fromLocalFile(sheetPath)});
            QVERIFY(!fixture.button.isEnabled());
        } else {
            // Keeping the earlier sheet means byte for byte, and nothing is opened: what lies
            // there is not the certificate just made.
            QCOMPARE(ReadAll(sheetPath), QByteArray("earlier sheet"));
            QVERIFY(fixture.opened.isEmpty());
            QVERIFY(fixture.button.isEnabled());
        }
    }

    void realExportWritesTheCertificate() {
        // The one test that needs an installed office program; without it the test is skipped and
        // does not fail.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("soffice is not installed");
        CertificateFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(fixture.UseOffice("real"));
        QVERIFY(AppendCalRecord(fixture.logPath, Record("NX104233", March06, "CAL WARNING ", "second run")));

        fixture.Make();

        // No prompt is expected, so if there is one its text goes into the failure report and
        // tells why the export went wrong.
        QVERIFY2(fixture.rig.prompts.shown.isEmpty(), qPrintable(fixture.Shown()));
        const QByteArray pdf = ReadAll(fixture.pdfPath);
        QVERIFY(pdf.startsWith("%PDF"));
        VerifyNoSecretIn(pdf);
        QCOMPARE(fixture.opened, QList<QUrl>{QUrl::fromLocalFile(fixture.pdfPath)});
        QVERIFY(!QFileInfo::exists(fixture.WorkFolder()));

        // The PDF's own text, not the sheet the office program was given.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // A failure and not a skip: with the office program present, passing over this step would
        // leave the PDF's content unchecked.
        QVERIFY2(!pdftotext.isEmpty(),
                 "pdftotext is not installed (package poppler-utils, which scripts/install-deps.sh "
                 "installs): the certificate's PDF cannot be checked");
        QProcess extract;
        // The "-" sends the extracted text to standard output, where it is read below, so no
        // further file is written.
        extract.start(pdftotext, {fixture.pdfPath, QStringLiteral("-")});
        QVERIFY(extract.waitForFinished(30000));
        // Must come before the exit code, which has a meaning only when the program ended by
        // itself.
        QCOMPARE(extract.exitStatus(), QProcess::NormalExit);
        QCOMPARE(extract.exitCode(), 0);
        const QString text = QString::fromUtf8(extract.readAllStandardOutput());
        QVERIFY2(text.contains(QLatin1String("NX104233")), qPrintable(text));
        // Searched without the verdict's trailing blank, since extracted text need not keep blanks
        // at the end of a line.
        QVERIFY2(text.contains(QLatin1String("CAL WARNING")), qPrintable(text));
        // The streams in a PDF are usually compressed, so the search through its raw bytes above
        // can miss text that this one finds.
        VerifyNoSecretIn(text.toUtf8());
    }
};

// Creates the application object before any test runs. The fixture needs it, as a QPushButton
// cannot be made without one.
QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
