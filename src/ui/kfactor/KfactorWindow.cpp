/*
 * Shows the meter's K factor curve in a grid, changes one cell at a time and prints the grid. The
 * first show queues a load; an edit sends one point to the meter and then loads the curve again,
 * so the grid is filled from the load and not from the typed text. Loading, editing and printing
 * can let events run, so the window may be closed in the middle of them. Each therefore holds a
 * HandlerScope and asks scope.Gone() before it goes on after a wait, and clicks are ignored while
 * handlersRunning is above zero.
 */
#include "ui/kfactor/KfactorWindow.h"
#include "core/kfactor/KfactorRequests.h"
#include "core/link/Frames.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/link/MeterLink.h"
#include "core/platform/AppInfo.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"
#include "core/tables/NumberText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {
constexpr int GridRows = CurvePoints + 1; // the first row holds the column titles
constexpr int PrintTitleIndent = 20;
constexpr int PrintLinesBeforeTitle = 10;
constexpr int PrintLinesAfterPicture = 45;
constexpr int PrintPictureLeftTwips = 1000;
constexpr int PrintPictureTopTwips = 5000;
constexpr int PrintSettleMs = 500;

} // namespace

KfactorWindow::KfactorWindow(AppState& app, QWidget* parent) : QWidget(parent, Qt::Window), app(app) {
    BuildLayout();
    setWindowTitle(VersionCaption(QStringLiteral("K factor curve data")));
}

KfactorWindow::~KfactorWindow() = default;

void KfactorWindow::BuildLayout() {
    setFixedSize(TwipsToPixels(5340), TwipsToPixels(7140));

    Grid_curve = new QTableWidget(GridRows, 2, this);
    Grid_curve->setGeometry(TwipsRect(240, 240, 4860, 5460));
    Grid_curve->horizontalHeader()->hide();
    Grid_curve->verticalHeader()->hide();
    // The style's own minimum height could otherwise keep the rows taller than the 255 twips set
    // next, which are 17 pixels at 96 dpi.
    Grid_curve->verticalHeader()->setMinimumSectionSize(1);
    Grid_curve->verticalHeader()->setDefaultSectionSize(TwipsToPixels(255));
    Grid_curve->setColumnWidth(0, TwipsToPixels(2500));
    Grid_curve->setColumnWidth(1, TwipsToPixels(2000));
    Grid_curve->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_curve->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every cell gets an item now, because item() returns null for a cell without one and SetCell
    // uses it unchecked.
    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < 2; ++column)
            Grid_curve->setItem(row, column, new QTableWidgetItem);
    // The fixed title row: not selectable, shaded like a header.
    const QBrush titleShade = palette().button();
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* title = Grid_curve->item(0, column);
        title->setFlags(Qt::ItemIsEnabled);
        title->setBackground(titleShade);
    }
    // This title comes from the initial conversion and stands until the load reports the unit it
    // read.
    SetCell(0, 0, FlowHeaderText(conversion.flowUnitCode));
    SetCell(0, 1, QStringLiteral("  Correction [%]"));

    Label_note = new QLabel(
        QStringLiteral(
            "Note:  A zero velocity value is taken as the end of the table except for the first point"),
        this);
    Label_note->setWordWrap(true);
    Label_note->setGeometry(TwipsRect(240, 5820, 4860, 495));

    Command_print = new QPushButton(QStringLiteral("Print Form"), this);
    Command_print->setGeometry(TwipsRect(240, 6420, 2310, 495));
    Command_exit = new QPushButton(QStringLiteral("Exit"), this);
    Command_exit->setGeometry(TwipsRect(2790, 6420, 2310, 495));

    Grid_curve->setObjectName(QStringLiteral("Grid_curve"));
    Label_note->setObjectName(QStringLiteral("Label_note"));
    Command_print->setObjectName(QStringLiteral("Command_print"));
    Command_exit->setObjectName(QStringLiteral("Command_exit"));

    connect(Grid_curve, &QTableWidget::cellClicked, this, &KfactorWindow::Grid_curve_Click);
    connect(Command_print, &QPushButton::clicked, this, &KfactorWindow::Command_print_Click);
    // Exit takes the same way out as the close box, through closeEvent.
    connect(Command_exit, &QPushButton::clicked, this, &QWidget::close);
    ScrollPage(*this, size());
}

void KfactorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The zero timer lets the show event finish before the load starts. Two shows in a row may
    // queue two timers; Load itself lets only the first through.
    if (!loadStarted)
        QTimer::singleShot(0, this, &KfactorWindow::Load);
}

void KfactorWindow::Load() {
    // The window may have been closed between the show and the timer.
    if (loadStarted || unloaded)
        return;
    // Set before the load, so a show during it queues nothing. It is not reset, so showing the
    // window again does not reload the curve.
    loadStarted = true;
    HandlerScope scope(*this);
    LoadCurve(scope);
}

// False when the window went away during the load.
bool KfactorWindow::LoadCurve(HandlerScope& scope) {
    // LoadKfactorCurve reports through these callbacks. They capture this window and the caller's
    // scope, so they must not be kept beyond this call.
    KfactorLoadView view;
    view.gone = [&scope] { return scope.Gone(); };
    view.factoryPasswordMissing = [this] {
        // Every edit loads the curve again, so without this flag the same message could return
        // after each one.
        if (missingPasswordSaid)
            return;
        missingPasswordSaid = true;
        const InstallationSettings& installation = *app.platform.installation;
        app.Ask().MsgBox(installation.MissingMessage(InstallationKey::FactoryPassword), MsgButtons::Ok,
                         MsgIcon::Warning);
    };
    view.conversionRead = [this](const CurveConversion& read) {
        SetCell(0, 0, FlowHeaderText(read.flowUnitCode));
    };
    // The titles take row 0, so the point number is the row number: point 1 goes to row 1.
    view.flowRead = [this](int point, const QString& text) { SetCell(point, 0, text); };
    view.correctionRead = [this](int point, const CorrectionCell& correction) {
        // A NaN correction keeps what the cell showed; the technician is told.
        if (correction.notANumber)
            app.Ask().MsgBox(QStringLiteral(" value is set to NaN for point:") + QString::number(point));
        else
            SetCell(point, 1, correction.text);
    };
    if (LoadKfactorCurve(app, conversion, view) == KfactorLoadOutcome::Abandoned)
        return false;
    // Only loads that ran to the end are counted.
    ++loadsDone;
    return true;
}

void KfactorWindow::closeEvent(QCloseEvent* event) {
    // Nothing is written to the meter on the way out.
    event->accept();
    if (unloaded)
        return;
    unloaded = true;
    // A deferred delete can run in the event loop of a wait or message box, which would destroy
    // the window under a handler still using it. So it is requested here only when no handler
    // runs.
    if (handlersRunning == 0)
        deleteLater();
}

// While the curve loads or another edit or print runs, a click is ignored: the grid is not yet
// what the meter holds.
void KfactorWindow::Grid_curve_Click(int row, int column) {
    if (handlersRunning > 0 || unloaded || row < 1 || row > CurvePoints || column < 0 || column > 1)
        return;
    HandlerScope scope(*this);
    // Row and column pick the parameter: the row is the point number, column 0 the flow and column
    // 1 the correction. The base depends on the firmware version text.
    const int parameter = CurveParameter(CurveBaseOf(app.run.FirmwareVersionText), row, column);

    QString text;
    if (column == 0) {
        // Asked before the prompt, so nobody types a flow value that cannot be accepted.
        const QString refusal = FlowEditRefusal(conversion);
        if (!refusal.isEmpty()) {
            app.Ask().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("Enter flow value"));
            return;
        }
        const QString answer =
            app.Ask().InputBox(QStringLiteral("Enter flow value:"), QStringLiteral("Enter flow value"));
        // The window can be closed while the prompt is open, so Gone() comes before any use of the
        // answer. An empty answer writes nothing.
        if (scope.Gone() || answer.isEmpty())
            return;
        text = KfactorEntryOf(column, answer, conversion).text;
        // A flow entry that yields no text is dropped without a message, whereas a refused
        // correction below is explained.
        if (text.isEmpty())
            return;
    } else {
        const QString answer = app.Ask().InputBox(QStringLiteral("Enter correction value:"),
                                                  QStringLiteral("Enter correction[%] value"));
        if (scope.Gone() || answer.isEmpty())
            return;
        const KfactorEntry entry = KfactorEntryOf(column, answer, conversion);
        if (!entry.refusal.isEmpty()) {
            app.Ask().MsgBox(entry.refusal, MsgButtons::Ok, MsgIcon::Warning,
                             QStringLiteral("Enter correction[%] value"));
            return;
        }
        text = entry.text;
    }

    SetKfactorPoint(app.Link(), parameter, text);
    if (scope.Gone())
        return;
    // The typed text is not put into the grid; the new load fills it. Nothing follows, so the
    // result is not needed.
    LoadCurve(scope);
}

void KfactorWindow::Command_print_Click() {
    if (handlersRunning > 0 || unloaded)
        return;
    // The job goes straight to the default printer, without a print dialog.
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        app.Ask().MsgBox(QStringLiteral("No printer is installed, so the K-factor table cannot be printed."),
                         MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    QPrinter printer(defaultPrinter);
    PrintForm(printer);
}

bool KfactorWindow::PrintForm(QPrinter& printer) {
    if (unloaded)
        return false;
    HandlerScope scope(*this);
    // The page is begun only after the settle wait: a page once begun can only be ended, which
    // prints it, and a window closed during the wait must print nothing, not the title alone.
    app.Link().TimedWait(PrintSettleMs);
    if (scope.Gone())
        return false;

    QPainter painter;
    if (!painter.begin(&printer)) {
        app.Ask().MsgBox(QStringLiteral("The printer could not be started, so the K-factor table was not "
                                        "printed."),
                         MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    QFont font = this->font();
    font.setPointSize(10);
    painter.setFont(font);
    // Measured through the painter after setFont, so both heights are in the printer's dots and
    // not in screen pixels.
    const int lineHeight = painter.fontMetrics().lineSpacing();
    const int ascent = painter.fontMetrics().ascent();
    // An inch has 1440 twips. At 600 dpi, 1000 twips give 1000 * 600 / 1440 = 416 dots;
    // multiplying first matters, since 1000 / 1440 would be 0 in whole numbers.
    const auto twips = [&printer](int value) { return value * printer.resolution() / 1440; };

    // Lines print from the top of the page down, one line height each.
    int y = 0;
    const auto printLine = [&](const QString& text) {
        // drawText takes the baseline, so the ascent is added to keep the first line's top at the
        // page's top.
        painter.drawText(0, y + ascent, text);
        y += lineHeight;
    };
    const QString blank(1, QLatin1Char(' '));
    // Blank lines only move y down, which makes the title the eleventh line.
    for (int line = 0; line < PrintLinesBeforeTitle; ++line)
        printLine(blank);
    printLine(QString(PrintTitleIndent, QLatin1Char(' ')) + QStringLiteral("K Factor Data Curve"));

    // The grid's picture keeps its size on paper.
    const QPixmap picture = Grid_curve->grab();
    // On a display scaled to 200% the pixmap has twice the pixels each way; the device-independent
    // size keeps the printed picture from doubling.
    const QSize size = picture.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(twips(PrintPictureLeftTwips), twips(PrintPictureTopTwips),
                             twips(PixelsToTwips(size.width())), twips(PixelsToTwips(size.height()))),
                       picture);
    // The picture is placed by fixed offsets and does not move y, so these lines continue from
    // just below the title. No new page is begun, however far y runs.
    for (int line = 0; line < PrintLinesAfterPicture; ++line)
        printLine(blank);

    // Ending the painter finishes the page and the print job; its result becomes the answer to the
    // caller.
    return painter.end();
}

void KfactorWindow::SetCell(int row, int column, const QString& text) {
    // The row must lie in 0 to CurvePoints and the column in 0 to 1, the cells BuildLayout filled.
    Grid_curve->item(row, column)->setText(text);
}
