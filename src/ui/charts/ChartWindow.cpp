/*
 * Shows a larger trend of one main chart and edits that chart's settings on working copies, which
 * reach the shared settings and the store when Save is pressed. Load fills the window through
 * initChart and marks it open and due; after that UpdateChart adds one reading per call and
 * rescales the axis by the chosen mode. A reading can wait for the meter while other events run,
 * so the quantity may change or the window may be closed in between, and the code after the wait
 * checks for both. The update rate is the exception among the working copies: it lives in the
 * shared run state, and a new one counts at once, without a save.
 */
#include "ui/charts/ChartWindow.h"

#include "core/app/AppState.h"
#include "core/app/ChartSettingsIo.h"
#include "core/app/TypedReads.h"
#include "core/charts/ChartSampling.h"
#include "core/charts/ChartWindowRules.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Clock.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/TrendChart.h"
#include "ui/widgets/Twips.h"

#include <QButtonGroup>
#include <QChart>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Where "Chart 1" and "Chart 2" differ.
struct WindowTraits {
    QString caption;
    QString frameCaption;
    bool setsBothIdleFlags;     // at load
    QString rateRestoreOnLeave; // pattern of a refused update rate when leaving the box
    bool sampleTimeFromRateBox; // on save: the number shown, not the working copy
    bool sampleNowOnSave;       // on save: both trends are due at once
    bool mainRangeFromWindow;   // on save: the main chart gets the window's range
};

// The index is not checked here; it relies on the constructor having reduced it to 0 or 1.
const WindowTraits& Traits(int chartIndex) {
    static const std::array<WindowTraits, 2> traits{{
        {QStringLiteral("Chart 1"), QStringLiteral("Chart 1 Setup"), true, QStringLiteral("0.0"), false,
         false, false},
        {QStringLiteral("Chart 2"), QStringLiteral("Chart 2 Setup"), false, QStringLiteral("0.00"), true,
         true, true},
    }};
    return traits[static_cast<std::size_t>(chartIndex)];
}

const QString RatePattern = QStringLiteral("0.0");
const QString MarginPattern = QStringLiteral("0.0");
const QString LimitPattern = QStringLiteral("0.0000");

// A single-precision setting as the store keeps it: its seven significant digits, not the
// binary tail of the float.
QString SingleText(float value) {
    // Example: 0.2f widened to double is 0.200000003. Seven digits give "0.2", and reading that
    // back gives the double nearest to 0.2, so the stored text does not carry the tail.
    return PlainNumberText(QString::number(value, 'g', 7).toDouble());
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

QLineEdit* Box(QWidget* parent, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(place);
    return box;
}

} // namespace

// An index other than 1 counts as 0, which keeps the lookups in the two-entry arrays within
// bounds. The controls exist after this, but the settings come in only with Load.
ChartWindow::ChartWindow(AppState& app, int chartIndex, TrendChart& mainChart, QLabel& mainTimeLabel,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), app(app), chartIndex(chartIndex == 1 ? 1 : 0), mainChart(mainChart),
      mainTimeLabel(mainTimeLabel) {
    BuildLayout();
    // Runs only after a close that met a running update, and then looks five times a second
    // whether the window may go.
    tmrShutDown.setInterval(200);
    connect(&tmrShutDown, &QTimer::timeout, this, &ChartWindow::tmrShutDown_Timer);
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::BuildLayout() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    setFont(font);
    // Places and sizes are written in twips, 1440 to the inch, so the window starts at about 7.6
    // by 5.2 inches.
    resize(TwipsToPixels(10920), TwipsToPixels(7500));

    frameSetup = new QGroupBox(Traits(chartIndex).frameCaption, this);
    frameSetup->setGeometry(TwipsRect(120, 60, 10460, 1500));

    Caption(frameSetup, QStringLiteral("Parameter"), TwipsRect(120, 300, 1440, 240));
    cmbDataDisplayed = new QComboBox(frameSetup);
    // The order is part of the data: the position in this list is the data type number that is
    // saved and that QuantityParameter and QuantityTitle are asked with.
    cmbDataDisplayed->addItems(
        {QStringLiteral("Flow"), QStringLiteral("Total"), QStringLiteral("Temperature")});
    cmbDataDisplayed->setGeometry(TwipsRect(120, 600, 1440, 315));

    Caption(frameSetup, QStringLiteral("Total Points"), TwipsRect(1680, 300, 1080, 240));
    txtNumPoints = Box(frameSetup, TwipsRect(1680, 600, 1080, 315));
    Caption(frameSetup, QStringLiteral("Update Rate (s)"), TwipsRect(2880, 300, 1320, 240));
    txtSampleRate = Box(frameSetup, TwipsRect(2880, 600, 1080, 315));

    // The three scaling frames move together when the settings take two rows.
    scaleFrames = new QWidget(frameSetup);
    scaleFrames->setGeometry(TwipsRect(4320, 180, 4800, 1200));
    // Qt makes radio buttons exclusive by themselves only within one parent, and these sit in
    // three frames. The group makes them a single choice.
    auto* scaleGroup = new QButtonGroup(this);
    auto* marginFrame = new QGroupBox(QStringLiteral("% scale"), scaleFrames);
    marginFrame->setGeometry(TwipsRect(0, 0, 1440, 1200));
    Option1[0] = new QRadioButton(marginFrame);
    Option1[0]->setGeometry(TwipsRect(120, 300, 300, 255));
    txtVerticalMargin = Box(marginFrame, TwipsRect(120, 660, 1080, 315));

    auto* manualFrame = new QGroupBox(QStringLiteral("Manual Settings"), scaleFrames);
    manualFrame->setGeometry(TwipsRect(1560, 0, 2400, 1200));
    Option1[1] = new QRadioButton(manualFrame);
    Option1[1]->setGeometry(TwipsRect(120, 660, 300, 255));
    Caption(manualFrame, QStringLiteral("Min"), TwipsRect(480, 300, 840, 240));
    txtMin = Box(manualFrame, TwipsRect(480, 660, 840, 315));
    Caption(manualFrame, QStringLiteral("Max"), TwipsRect(1440, 300, 840, 240));
    txtMax = Box(manualFrame, TwipsRect(1440, 660, 840, 315));

    auto* autoFrame = new QGroupBox(QStringLiteral("Auto"), scaleFrames);
    autoFrame->setGeometry(TwipsRect(4080, 0, 720, 1200));
    Option1[2] = new QRadioButton(autoFrame);
    Option1[2]->setGeometry(TwipsRect(240, 660, 300, 255));

    for (int i = 0; i < 3; ++i) {
        // The button's position doubles as the scale mode: 0 for the percentage margin, 1 for the
        // manual limits, 2 for auto.
        scaleGroup->addButton(Option1[static_cast<std::size_t>(i)], i);
        // Setting a button from code does not emit clicked, so SelectScaleMode can check one
        // without coming back through Option1_Click and moving the margin reference.
        connect(Option1[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Option1_Click(i); });
    }

    btnSave = new QPushButton(QStringLiteral("Save Settings"), frameSetup);
    btnSave->setGeometry(TwipsRect(9240, 360, 1140, 735));

    chartSetup = new TrendChart(this);
    chartSetup->move(TwipsToPixels(60), TwipsToPixels(1620));
    // The time span label sits in a band at the chart's foot, below the axis title.
    chartSetup->chart()->setMargins(QMargins(2, 2, 2, TwipsToPixels(375) + 2));
    lbl_XAxis = new QLabel(this);
    lbl_XAxis->setAlignment(Qt::AlignCenter);
    lbl_XAxis->resize(TwipsToPixels(3375), TwipsToPixels(300));
    // The label lies over the chart's foot and has to stay above it in the stacking order to be
    // seen.
    lbl_XAxis->raise();

    // The filter can tell Enter from leaving the box, a difference several of the handlers depend
    // on.
    for (QLineEdit* box : {txtNumPoints, txtSampleRate, txtVerticalMargin, txtMin, txtMax})
        box->installEventFilter(this);
    // Connected after the entries were added, so filling the list calls nothing. The index set
    // later by initChart does reach the handler, which finds it equal to the working copy and
    // returns.
    connect(cmbDataDisplayed, &QComboBox::currentIndexChanged, this, &ChartWindow::cmbDataDisplayed_Change);
    connect(btnSave, &QPushButton::clicked, this, &ChartWindow::btnSave_Click);

    // Below the smallest size that shows every control the window scrolls; the parts follow the
    // page's size.
    page = &ScrollPage(*this,
                       QSize(TwipsToPixels(ChartWindowMinimumWidth), TwipsToPixels(ChartWindowMinimumHeight)),
                       PageSize::FollowsWindow);
    // The layout follows the page and not the window, since the page keeps its smallest size when
    // the window shrinks below it.
    page->installEventFilter(this);
}

void ChartWindow::Load() {
    const WindowTraits& traits = Traits(chartIndex);
    setWindowTitle(VersionCaption(traits.caption));
    const QScreen* screen = this->screen();
    const QRect desk = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Chart 1 starts at the left edge and Chart 2 just right of the middle. On a desktop 28800
    // twips wide, Chart 2 starts at 28800 / 2 + 30 = 14430.
    const int left = chartIndex == 0 ? 30 : PixelsToTwips(desk.width()) / 2 + 30;
    move(desk.left() + TwipsToPixels(left), desk.top() + TwipsToPixels(30));

    initChart();

    RunState& run = app.run;
    run.ChartWindowOpen[static_cast<std::size_t>(chartIndex)] = true;
    // Due now, so the first reading does not wait for a whole sample time to pass.
    run.ChartWindowNextRefresh[static_cast<std::size_t>(chartIndex)] = app.platform.clock->Now();
    if (traits.setsBothIdleFlags)
        run.ChartWindowIdle = {true, true};
}

// Each working copy is set before the control that shows it, because setting the list's index runs
// a handler that compares the two. The scale mode and the rows must both be in place before the
// margin reference is read and the axis range worked out.
void ChartWindow::initChart() {
    const auto i = static_cast<std::size_t>(chartIndex);
    const ChartSettings& settings = app.charts;

    ChartWindowPoints = settings.NumPoints[i];
    txtNumPoints->setText(QString::number(ChartWindowPoints));
    // The box shows the rate in use from the run state, while the time span below is worked out
    // from the saved sample time.
    txtSampleRate->setText(FormatNumber(app.run.ChartWindowSampleTime[i], RatePattern));
    ChartWindowDataType = settings.DataType[i];
    // A stored type outside 0 to 2 shows as no choice. The handler ignores -1, so the working copy
    // keeps the stored number.
    cmbDataDisplayed->setCurrentIndex(
        ChartWindowDataType >= 0 && ChartWindowDataType <= 2 ? ChartWindowDataType : -1);

    ChartWindowMargin = settings.VerticalMargin[i];
    ChartWindowMin = settings.ChartMin[i];
    ChartWindowMax = settings.ChartMax[i];
    SelectScaleMode(settings.VerticalMarginFixed[i]);
    txtVerticalMargin->setText(FormatNumber(ChartWindowMargin, MarginPattern));
    txtMin->setText(FormatNumber(ChartWindowMin, LimitPattern));
    txtMax->setText(FormatNumber(ChartWindowMax, LimitPattern));

    // Example: 20 points at 0.5 s give a span of 10 s. The window's label and the main window's
    // label get the same text; the axis title uses a pattern of its own.
    const double span = settings.NumPoints[i] * settings.ChartSampleTime[i];
    lbl_XAxis->setText(TimeSpanText(span, QStringLiteral("0.0")));
    mainTimeLabel.setText(lbl_XAxis->text());
    chartSetup->SetAxisTitle(TimeSpanText(span, QStringLiteral("#.0")));

    chartSetup->SetAutoScale(false);
    // A type that has no title leaves the chart's present title standing.
    if (const std::optional<QString> title = QuantityTitle(ChartWindowDataType))
        chartSetup->SetTitle(*title);
    ChartRows rows;
    rows.CopyFrom(mainChart.Rows());
    chartSetup->SetRows(rows);
    // Only now, because the reference is taken from the rows just handed to this chart. Before
    // SetRows there would be no copied value to read.
    if (ChartWindowScaleMode == 0)
        ChartWindowMarginReference = chartSetup->Value(1);

    // Until the first reading (a silent meter may keep it waiting) the copied history is shown on
    // the range the window's scaling gives it, not drawn off a default axis.
    if (rows.RowCount() > 0) {
        // The history is gathered into the same kind of span that AddChartWindowSample returns, so
        // RangeByMode sets the axis here by the rule UpdateChart uses.
        WrittenSpan history;
        for (const double value : rows.Values())
            history.Include(value);
        const AxisRange range = RangeByMode(ChartWindowScaleMode, ChartWindowMarginReference,
                                            ChartWindowMargin, ChartWindowMin, ChartWindowMax, history);
        // Kept in members as well as on the axis, because Save in Chart 2 hands this range to the
        // main chart.
        ChartWindowYMin = range.minimum;
        ChartWindowYMax = range.maximum;
        chartSetup->SetAxisRange(ChartWindowYMin, ChartWindowYMax);
    }
}

void ChartWindow::UpdateChart() {
    // A closed or hidden window causes no exchange with the meter.
    if (unloaded || !isVisible())
        return;
    // Remembered before the read so that it can be compared afterwards. Without it, a temperature
    // asked for before the technician chose Flow would land in the flow series.
    const int dataType = ChartWindowDataType;
    const int parameter = QuantityParameter(dataType);
    if (parameter < 0)
        return;

    // The window is not deleted while this read waits; closed or switched to another quantity
    // meanwhile, it has no use for the reading.
    const HandlerScope scope(*this);
    bool nanReply = false;
    const double value = ReadParameterNumber(app, parameter, &nanReply);
    // The scope is asked first, before the window's own state is looked at again. A reply that is
    // no sample leaves both the series and the axis as they were.
    if (scope.Gone() || dataType != ChartWindowDataType || !IsChartSample(value, nanReply))
        return;

    ChartRows rows = chartSetup->Rows();
    // The rows are changed as a copy and set back whole. The wanted number of points goes in with
    // every reading, so a new number typed in the box takes effect here.
    const WrittenSpan span = AddChartWindowSample(rows, ChartWindowPoints, value);
    chartSetup->SetRows(rows);
    // Worked out anew for every reading. A mode or limit changed in the controls first shows on
    // the axis here, since those handlers do not touch the axis themselves.
    const AxisRange range = RangeByMode(ChartWindowScaleMode, ChartWindowMarginReference, ChartWindowMargin,
                                        ChartWindowMin, ChartWindowMax, span);
    ChartWindowYMin = range.minimum;
    ChartWindowYMax = range.maximum;
    chartSetup->SetAutoScale(false);
    chartSetup->SetAxisRange(ChartWindowYMin, ChartWindowYMax);
}

void ChartWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (unloaded)
        return;
    // Set before anything else so that further calls of UpdateChart return at their first test and
    // a second close event does nothing more.
    unloaded = true;
    // Cleared at once, although the object may live on for a while: for the rest of the program
    // the chart window counts as closed from here.
    app.run.ChartWindowOpen[static_cast<std::size_t>(chartIndex)] = false;
    // An update suspended beneath this handler cannot finish before it returns, so the window
    // does not wait here: it goes out of sight and is deleted once idle, by the update's return
    // or by the shutdown timer once the main window's refresh is done with it.
    if (IsIdle())
        deleteLater();
    else
        tmrShutDown.start();
}

void ChartWindow::tmrShutDown_Timer() {
    if (!IsIdle())
        return;
    // Stopped so that a further tick cannot queue the work again. The deletion is left to the
    // event loop because the timer is a member and its own signal is still being handled.
    tmrShutDown.stop();
    deleteLater();
}

bool ChartWindow::IsIdle() const {
    // Two holders can keep the window alive: the shared flag for this chart and the count of this
    // window's own updates. With the flag true and one update still waiting, the window stays.
    return app.run.ChartWindowIdle[static_cast<std::size_t>(chartIndex)] && handlersRunning == 0;
}

// The page's size plus the window's frame, as the window's outer size in twips.
void ChartWindow::ApplyLayout() {
    // The layout rules expect the outer size. A page 700 pixels wide in a window whose frame adds
    // 16 goes in as 716 pixels, turned into twips.
    const QSize frame = frameGeometry().size() - size();
    const ChartWindowPlaces places = ChartWindowLayout(PixelsToTwips(page->width() + frame.width()),
                                                       PixelsToTwips(page->height() + frame.height()));
    frameSetup->setGeometry(TwipsRect(places.frameLeft, 60, places.frameWidth, places.frameHeight));
    // In two rows the scaling frames drop to 1140, clear of the boxes that end at 915, and the
    // button takes the place they leave at 4320. The other branch restores the places from
    // BuildLayout.
    if (places.twoRows) {
        btnSave->move(TwipsToPixels(4320), TwipsToPixels(300));
        scaleFrames->move(TwipsToPixels(120), TwipsToPixels(1140));
    } else {
        btnSave->move(TwipsToPixels(9240), TwipsToPixels(360));
        scaleFrames->move(TwipsToPixels(4320), TwipsToPixels(180));
    }
    // On a very small page the chart's width or height can come out below zero, and is then held
    // at zero.
    chartSetup->setGeometry(TwipsToPixels(60), TwipsToPixels(places.chartTop),
                            std::max(TwipsToPixels(places.chartWidth), 0),
                            std::max(TwipsToPixels(places.chartHeight), 0));
    lbl_XAxis->move(TwipsToPixels(places.labelLeft), TwipsToPixels(places.labelTop));
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page && event->type() == QEvent::Resize)
        ApplyLayout();
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box != nullptr) {
        // Enter does not take the focus away, so leaving the box later runs BoxDone once more,
        // this time with enter false. The key itself still reaches the box.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                BoxDone(box, true);
        } else if (event->type() == QEvent::FocusOut) {
            // Going to another window or a menu is not leaving the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                BoxDone(box, false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChartWindow::cmbDataDisplayed_Change(int index) {
    // No choice, or the type already in use, changes nothing. This also stops the call that
    // initChart causes.
    if (index < 0 || index == ChartWindowDataType)
        return;
    // Changed before the series is cut, and from this moment a reading still waiting for the old
    // quantity no longer matches and is dropped by UpdateChart.
    ChartWindowDataType = index;
    // One row left: the next update fills the series afresh with the new quantity.
    ChartRows rows = chartSetup->Rows();
    rows.SetRowCount(1);
    chartSetup->SetRows(rows);
    if (const std::optional<QString> title = QuantityTitle(ChartWindowDataType))
        chartSetup->SetTitle(*title);
}

void ChartWindow::Option1_Click(int index) {
    SelectScaleMode(index);
    // Choosing the percentage scale takes the reference from the series as it stands now and not
    // as it stood when the window was loaded.
    if (index == 0)
        ChartWindowMarginReference = chartSetup->Value(1);
}

void ChartWindow::SelectScaleMode(int mode) {
    // A mode outside 0 to 2 is kept as it is: no button is checked, the three boxes are disabled,
    // and Save writes the same number back.
    ChartWindowScaleMode = mode;
    if (mode >= 0 && mode <= 2) {
        Option1[static_cast<std::size_t>(mode)]->setChecked(true);
    } else {
        QButtonGroup* group = Option1[0]->group();
        // An exclusive group does not let its checked button be cleared, so the rule is lifted
        // while the three are unchecked and put back afterwards.
        group->setExclusive(false);
        for (QRadioButton* option : Option1)
            option->setChecked(false);
        group->setExclusive(true);
    }
    txtVerticalMargin->setEnabled(mode == 0);
    txtMin->setEnabled(mode == 1);
    txtMax->setEnabled(mode == 1);
}

// Min counts only on Enter: leaving that box keeps the typed text without taking it into
// ChartWindowMin. Max is taken either way, and the other handlers are told which way the box was
// finished.
void ChartWindow::BoxDone(QLineEdit* box, bool enter) {
    if (box == txtNumPoints)
        txtNumPoints_Done(enter);
    else if (box == txtSampleRate)
        txtSampleRate_Done(enter);
    else if (box == txtVerticalMargin)
        txtVerticalMargin_Done(enter);
    else if (box == txtMin && enter)
        txtMin_Done();
    else if (box == txtMax)
        txtMax_Done();
}

void ChartWindow::txtNumPoints_Done(bool enter) {
    const BoxCheck check = CheckPointsBox(txtNumPoints->text(), enter ? BoxExit::Enter : BoxExit::Leave);
    // Ignored leaves the text as typed. Any other verdict ends with the box showing the working
    // copy, which is the new number if it was accepted and the former one if not.
    if (check.verdict == BoxVerdict::Ignored)
        return;
    if (check.verdict == BoxVerdict::Accepted) {
        ChartWindowPoints = static_cast<int>(check.value);
        ShowWindowTimeSpan();
    }
    txtNumPoints->setText(QString::number(ChartWindowPoints));
}

void ChartWindow::txtSampleRate_Done(bool enter) {
    const BoxCheck check = CheckRateBox(txtSampleRate->text());
    // A reference into the run state, so the assignment below changes the rate in use and not a
    // copy held by this window.
    double& sampleTime = app.run.ChartWindowSampleTime[static_cast<std::size_t>(chartIndex)];
    // A refused entry puts the present rate back. In Chart 2 a rate of 0.5 returns as 0.5 after
    // Enter but as 0.50 after leaving the box; Chart 1 uses one decimal for both.
    if (check.verdict != BoxVerdict::Accepted) {
        txtSampleRate->setText(
            FormatNumber(sampleTime, enter ? RatePattern : Traits(chartIndex).rateRestoreOnLeave));
        return;
    }
    sampleTime = check.value;
    txtSampleRate->setText(FormatNumber(sampleTime, RatePattern));
    // Due now. Otherwise a change from 60 s to 1 s would first wait out what is left of the old
    // minute.
    app.run.ChartWindowNextRefresh[static_cast<std::size_t>(chartIndex)] = app.platform.clock->Now();
    ShowWindowTimeSpan();
}

void ChartWindow::txtVerticalMargin_Done(bool enter) {
    const BoxCheck check = CheckMarginBox(txtVerticalMargin->text());
    if (check.verdict != BoxVerdict::Accepted) {
        txtVerticalMargin->setText(FormatNumber(ChartWindowMargin, MarginPattern));
        return;
    }
    ChartWindowMargin = static_cast<float>(check.value);
    txtVerticalMargin->setText(FormatNumber(ChartWindowMargin, MarginPattern));

    // Shown at once; the next update goes back to the span around the reference.
    const double first = chartSetup->Value(1);
    // The margin is a percentage of the whole height, so half goes to each side, hence 200. A
    // first value of 50 with a margin of 10 gives k = 2.5: leaving the box shows 47.5 to 52.5,
    // while Enter with points from 48 to 53 shows 45.5 to 55.5.
    const double k = first * ChartWindowMargin / 200.0;
    const QList<double>& points = chartSetup->Rows().Values();
    // The test for points guards the line that follows: an empty list has no smallest or largest
    // element to dereference.
    if (enter && !points.isEmpty()) {
        const auto [smallest, largest] = std::minmax_element(points.begin(), points.end());
        chartSetup->SetAxisRange(*smallest - k, *largest + k);
    } else {
        chartSetup->SetAxisRange(first - k, first + k);
    }
}

void ChartWindow::txtMin_Done() {
    // Compared with the text in the other box and not with ChartWindowMax, so a limit that is
    // typed there but not yet taken already counts.
    const BoxCheck check = CheckMinBox(txtMin->text(), txtMax->text());
    if (check.verdict == BoxVerdict::Accepted)
        ChartWindowMin = static_cast<float>(check.value);
    txtMin->setText(FormatNumber(ChartWindowMin, LimitPattern));
}

void ChartWindow::txtMax_Done() {
    // The counterpart of txtMin_Done, again checked against what the other box shows.
    const BoxCheck check = CheckMaxBox(txtMax->text(), txtMin->text());
    if (check.verdict == BoxVerdict::Accepted)
        ChartWindowMax = static_cast<float>(check.value);
    txtMax->setText(FormatNumber(ChartWindowMax, LimitPattern));
}

void ChartWindow::ShowWindowTimeSpan() {
    // Uses the edited point count and the rate in use: 20 points at 2 s give 40 s. Only this
    // window's label changes; the main window's label waits for Save.
    const double seconds =
        ChartWindowPoints * app.run.ChartWindowSampleTime[static_cast<std::size_t>(chartIndex)];
    lbl_XAxis->setText(TimeSpanText(seconds, QStringLiteral("0.0")));
}

// Save takes the numbers of these boxes as they stand; one that holds no number refuses the save
// and shows its stored value again.
bool ChartWindow::SaveBoxesHoldNumbers() {
    // No early return, so one press of Save puts every refused box back.
    bool all = true;
    const QString points = txtNumPoints->text();
    // Rounds halves to the even number, so 20.5 counts as 20 and 21.5 as 22. The range, that of a
    // signed 16-bit number, is tested after rounding: 32767.4 passes and 32768 does not.
    const double rounded = static_cast<double>(RoundHalfEven(ValueOfText(points)));
    if (!IsNumericText(points) || rounded < -32768 || rounded > 32767) {
        txtNumPoints->setText(QString::number(ChartWindowPoints));
        all = false;
    }
    // The largest float is about 3.4028e38, so a number within this bound stays finite when Save
    // casts it.
    if (!IsNumericText(txtMin->text()) || std::abs(ValueOfText(txtMin->text())) > 3.4e38) {
        txtMin->setText(FormatNumber(ChartWindowMin, LimitPattern));
        all = false;
    }
    if (!IsNumericText(txtMax->text()) || std::abs(ValueOfText(txtMax->text())) > 3.4e38) {
        txtMax->setText(FormatNumber(ChartWindowMax, LimitPattern));
        all = false;
    }
    // Chart 1 saves the rate from the run state, so the text in its rate box cannot refuse the
    // save.
    if (Traits(chartIndex).sampleTimeFromRateBox && !IsNumericText(txtSampleRate->text())) {
        txtSampleRate->setText(
            FormatNumber(app.run.ChartWindowSampleTime[static_cast<std::size_t>(chartIndex)], RatePattern));
        all = false;
    }
    return all;
}

void ChartWindow::btnSave_Click() {
    if (!SaveBoxesHoldNumbers())
        return;
    const WindowTraits& traits = Traits(chartIndex);
    const auto i = static_cast<std::size_t>(chartIndex);
    const QString index = QString::number(chartIndex);
    SettingsStore& store = app.Settings();
    ChartSettings& settings = app.charts;
    RunState& run = app.run;
    // The chart index ends the key: Chart 1 writes NumPoints0 and Chart 2 writes NumPoints1.
    auto save = [&](const QString& key, const QString& value) {
        store.SaveSetting(ChartSettingsSection, key + index, value);
    };

    const QString pointsText = txtNumPoints->text().trimmed();
    // The store gets the trimmed text as typed, the settings the rounded number: "20.5" is stored
    // that way and used as 20.
    save(QStringLiteral("NumPoints"), pointsText);
    settings.NumPoints[i] = static_cast<int>(RoundHalfEven(ValueOfText(pointsText)));

    // The store gets the rate in use. For Chart 2 the setting below can differ from it, since the
    // box shows one decimal or may hold a number that was typed but not yet accepted.
    save(QStringLiteral("ChartSampleTime"), PlainNumberText(run.ChartWindowSampleTime[i]));
    settings.ChartSampleTime[i] =
        traits.sampleTimeFromRateBox ? ValueOfText(txtSampleRate->text()) : run.ChartWindowSampleTime[i];

    save(QStringLiteral("VerticalMargin"), SingleText(ChartWindowMargin));
    settings.VerticalMargin[i] = ChartWindowMargin;
    save(QStringLiteral("VerticalMarginFixed"), QString::number(ChartWindowScaleMode));
    settings.VerticalMarginFixed[i] = ChartWindowScaleMode;

    // Read from the boxes and not from the working copies, so a limit typed without Enter is saved
    // too.
    const auto minimum = static_cast<float>(ValueOfText(txtMin->text()));
    const auto maximum = static_cast<float>(ValueOfText(txtMax->text()));
    save(QStringLiteral("ChartMin"), SingleText(minimum));
    settings.ChartMin[i] = minimum;
    save(QStringLiteral("ChartMax"), SingleText(maximum));
    settings.ChartMax[i] = maximum;

    // Worked out from the settings just assigned, so the label agrees with what the main chart now
    // has.
    mainTimeLabel.setText(
        TimeSpanText(settings.NumPoints[i] * settings.ChartSampleTime[i], QStringLiteral("0.0")));

    const int selected = cmbDataDisplayed->currentIndex();
    // With no entry chosen the stored type stays. A changed type cuts the main chart's old series
    // to one row, before the window's series replaces it below.
    if (selected >= 0 && selected != settings.DataType[i]) {
        save(QStringLiteral("DataType"), QString::number(selected));
        settings.DataType[i] = selected;
        ChartRows single = mainChart.Rows();
        single.SetRowCount(1);
        mainChart.SetRows(single);
    }
    if (const std::optional<QString> title = QuantityTitle(settings.DataType[i]))
        mainChart.SetTitle(*title);

    // The window may hold another quantity or another number of points, so the main chart takes
    // over its whole series and does not continue its own.
    ChartRows handed;
    handed.CopyFrom(chartSetup->Rows());
    mainChart.SetRows(handed);

    // Chart 2 passes on the range last worked out in initChart or UpdateChart. Chart 1 sets the
    // limits just saved, whatever the scale mode is.
    if (traits.mainRangeFromWindow)
        mainChart.SetAxisRange(ChartWindowYMin, ChartWindowYMax);
    else
        mainChart.SetAxisRange(settings.ChartMin[i], settings.ChartMax[i]);

    if (traits.sampleNowOnSave) {
        // The clock is read once, so both trends fall due at the same moment.
        const double now = app.platform.clock->Now();
        run.ChartWindowNextRefresh[i] = now;
        run.MainChartNextRefresh[i] = now;
    }
}
