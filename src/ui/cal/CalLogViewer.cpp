/*
 * Shows the CAL log as plain text in a window of fixed size. The constructor does all the work: it
 * lays out the text box and the Exit button, then fills the box with the lines from
 * CalLogViewLines.
 */
#include "ui/cal/CalLogViewer.h"

#include "core/app/BrandProfile.h"
#include "core/cal/CalLog.h"
#include "core/platform/AppInfo.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Columns only line up in a fixed-pitch font.
QFont LogFont() {
    // The system's fixed-pitch font is the fallback where Courier New is not installed.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::hasFamily(QStringLiteral("Courier New")))
        font.setFamily(QStringLiteral("Courier New"));
    font.setPointSize(9);
    return font;
}
} // namespace

// Qt::Window makes this a window of its own even with a parent, which still deletes it.
CalLogViewer::CalLogViewer(const QString& calLogFilename, QWidget* parent) : QWidget(parent, Qt::Window) {
    setFixedSize(TwipsToPixels(11640), TwipsToPixels(6600));

    Text_log = new QPlainTextEdit(this);
    Text_log->setGeometry(TwipsRect(120, 120, 11400, 5640));
    Text_log->setFont(LogFont());
    // A wrapped record would break the columns, so long lines scroll sideways instead.
    Text_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Command_exit = new QPushButton(QStringLiteral("Exit"), this);
    Command_exit->setGeometry(TwipsRect(10200, 5940, 1320, 495));
    connect(Command_exit, &QPushButton::clicked, this, &QWidget::close);
    ScrollPage(*this, size());

    setWindowTitle(VersionCaption(CurrentBrandProfile().CalLogViewerCaption));
    Text_log->setPlainText(CalLogViewLines(calLogFilename).join(QLatin1Char('\n')));
}
