// The CAL certificate workbook: a flat OpenDocument spreadsheet (one XML file) whose sheet
// "CAL certificate" is protected with a key made from the template password. Writing the
// template, checking its key and filling a copy of it are plain text work, kept apart from the
// meter, the windows and the program that exports the PDF.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

inline const QString CertificateTemplateFileName = QStringLiteral("cal_certificate_template.fods");
inline const QString CertificateSheetName = QStringLiteral("CAL certificate");
inline const QString CertificatePrintRange = QStringLiteral("A1:H39");

// The digest the template's key is written with; the other spelling of SHA-256 in use for
// sheet keys is accepted when a template is read.
inline const QString ProtectionDigestSha256 = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");

// The sheet protection key of a password: base64 of the SHA-256 of its UTF-8 bytes.
QString SheetProtectionKey(const QString& password);

// The template, laid out as a certificate on an A4 page, its sheet protected with the key of the
// template password and its print range set to the certificate.
QByteArray CertificateTemplateDocument(const QString& templatePassword);

// Writes the template document to the path (replacing a file there). False with the reason.
bool WriteCertificateTemplate(const QString& path, const QString& templatePassword, QString* error);

// Column and row (both from 1) of a cell address such as "C9"; {0, 0} when it is not one.
struct CellPosition {
    int column = 0;
    int row = 0;
};
CellPosition ParseCellAddress(const QString& address);

struct CertificateCell {
    QString address;
    QString text; // an empty text leaves the cell empty
};

enum class TemplateProblem {
    None,
    Unreadable,        // not a well-formed flat spreadsheet document
    NoSheet,           // no sheet "CAL certificate"
    WrongPassword,     // the sheet's key is not the key of the template password
    UnknownProtection, // the sheet's key uses a digest that cannot be checked
};

struct FilledCertificate {
    TemplateProblem problem = TemplateProblem::None;
    QString detail; // the reader's reason when the document is unreadable
    QByteArray document;
};

// A copy of the template with the cells of the certificate sheet set to their texts, that sheet
// protected with the key of the certificate password (left unprotected without one) and printing
// only the certificate range, and every other sheet left out of print. The template's key must be
// the template password's (a sheet stored without a key opens with any password). The template
// itself is not changed.
FilledCertificate FillCertificate(const QByteArray& templateDocument, const QString& templatePassword,
                                  const QList<CertificateCell>& cells,
                                  const std::optional<QString>& certificatePassword);

// What FillCertificate would find wrong with the template, without filling it.
TemplateProblem CheckCertificateTemplate(const QByteArray& templateDocument, const QString& templatePassword,
                                         QString* detail = nullptr);
