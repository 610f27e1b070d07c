/*
 * Builds the main window, brings up the link to the meter, and ends the program. The constructor
 * lays out the widgets and prepares the refresh timer; Load must follow, as it waits for the user
 * to choose a port and then runs StartupAfterPortChosen. That step questions the meter, loads the
 * chart settings, fills the unit tables and starts the timer last. The program ends through
 * Shutdown, which sends closing commands first, or through closeEvent, which does not; the ending
 * flag they share keeps the end from being requested twice.
 */
#include "main_window/Form_main.h"

#include "app/AppState.h"
#include "link/Form_com_select.h"
#include "link/MeterLink.h"
#include "main_window/BrandProfile.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/EventWait.h"
#include "platform/InstallationSettings.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"
#include "platform/TrendChart.h"
#include "platform/Twips.h"
#include "tables/NumberText.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString ChartSection = QStringLiteral("Chart Settings");

// The style hint lets Qt pick another sans serif face where the named font is not installed.
QFont FormFont(double pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

// A framed, read-only, centred reading box.
QLineEdit* ReadingFrame(QWidget* parent, const QString& caption, const QRect& place, const QString& firstText,
                        QGroupBox** frameOut = nullptr) {
    // The box belongs to the frame and the frame to the parent, so deleting the window frees both.
    // A caller asks for the frame through frameOut only when it needs its position later.
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(place);
    auto* box = new QLineEdit(firstText, frame);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(FormFont(13.5));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->addWidget(box);
    if (frameOut != nullptr)
        *frameOut = frame;
    return box;
}

// A stored number, or the default when the key is absent or does not hold a number.
double NumberSetting(SettingsStore& settings, const QString& key, double defaultValue) {
    const QString text = settings.GetSetting(ChartSection, key);
    // The test comes first so that the default replaces unusable text instead of whatever
    // ValueOfText would make of it.
    return IsNumericText(text) ? ValueOfText(text) : defaultValue;
}

} // namespace

Form_main::Form_main(AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), app(app) {
    BuildLayout();
    // The interval is in milliseconds. The timer is only prepared here; it must not tick before
    // the port is chosen and the tables are filled.
    tmrRefresh.setInterval(100);
    connect(&tmrRefresh, &QTimer::timeout, this, &Form_main::OnRefreshTick);
}

Form_main::~Form_main() = default;

Form_com_select* Form_main::PortChooser() const {
    // Null before Load has made a chooser and again once that chooser is deleted, so callers must
    // test it.
    return chooser.data();
}

void Form_main::BuildLayout() {
    setFont(FormFont(9.75));
    // Positions and sizes are in twips, 1440 to the inch. At 96 dpi, or 15 twips a pixel, the
    // window measures 848 by 604 pixels. The fixed size is what allows absolute places for the
    // widgets.
    setFixedSize(TwipsToPixels(12720), TwipsToPixels(9060));

    txtFlow =
        ReadingFrame(this, QStringLiteral("Flow"), TwipsRect(120, 240, 2655, 972), QStringLiteral("----"));
    txtTemperature = ReadingFrame(this, QStringLiteral("Temperature"), TwipsRect(3240, 240, 2655, 972),
                                  QStringLiteral("----"));
    // This frame and the next are kept as members because paintEvent needs their positions.
    txtTotal = ReadingFrame(this, QStringLiteral("Total"), TwipsRect(6720, 240, 2535, 972),
                            QStringLiteral("---"), &Frame_total);
    txtElapsed = ReadingFrame(this, QStringLiteral("Elapsed Time"), TwipsRect(9720, 240, 2535, 972),
                              QStringLiteral("----"), &Frame_elapsed);

    Command_reset_total = new QPushButton(QStringLiteral("Reset Total and Elapsed Time"), this);
    Command_reset_total->setGeometry(TwipsRect(7800, 1320, 3495, 495));

    mainCharts[0] = new TrendChart(this);
    mainCharts[0]->setGeometry(TwipsRect(120, 1800, 6375, 3495));
    mainCharts[1] = new TrendChart(this);
    mainCharts[1]->setGeometry(TwipsRect(6600, 1920, 5895, 3375));
    const std::array<QPoint, 2> labelPlaces{QPoint(2040, 5280), QPoint(6600, 5280)};
    for (int i = 0; i < 2; ++i) {
        lblXAxis[i] = new QLabel(QStringLiteral("TIME (secs)"), this);
        lblXAxis[i]->setGeometry(TwipsRect(labelPlaces[i].x(), labelPlaces[i].y(), 3375, 300));
    }

    auto* alarms = new QGroupBox(QStringLiteral("Alarms"), this);
    alarms->setGeometry(TwipsRect(120, 5760, 6492, 2055));
    auto* alarmLayout = new QVBoxLayout(alarms);
    // The loop variable is a reference to the pointer, so each new label is stored in lblAlarms; a
    // plain copy would leave the array unset.
    for (QLabel*& line : lblAlarms) {
        line = new QLabel(alarms);
        alarmLayout->addWidget(line);
    }

    const int buttonWidth = 1575;
    const int buttonHeight = 612;
    Command_charts = new QPushButton(QStringLiteral("Charts"), this);
    Command_charts->setGeometry(TwipsRect(120, 8160, buttonWidth, buttonHeight));
    Command_data_log = new QPushButton(QStringLiteral("Data Log"), this);
    Command_data_log->setGeometry(TwipsRect(1800, 8160, buttonWidth, buttonHeight));
    Command_configure = new QPushButton(QStringLiteral("Configure"), this);
    Command_configure->setGeometry(TwipsRect(3480, 8160, buttonWidth, buttonHeight));
    Command_simulation = new QPushButton(QStringLiteral("Simulation"), this);
    Command_simulation->setGeometry(TwipsRect(5280, 8160, buttonWidth, buttonHeight));

    auto* calFrame = new QGroupBox(CalFrameCaption, this);
    calFrame->setGeometry(TwipsRect(6960, 7860, 3975, 1080));
    // The button is a child of the window, not of calFrame, so its place is in window coordinates.
    // Being created after the frame, it lies on top of it. Load sets its caption from the brand
    // profile.
    Command_cal = new QPushButton(this);
    Command_cal->setGeometry(TwipsRect(7080, 8160, 3735, buttonHeight));

    Command_exit = new QPushButton(QStringLiteral("E&xit"), this);
    Command_exit->setGeometry(TwipsRect(11280, 8160, 1092, 612));
    Command_exit->setStyleSheet(QStringLiteral("QPushButton { background-color: #FFC0C0; }"));
    connect(Command_exit, &QPushButton::clicked, this, &Form_main::Shutdown);
}

// The four lines that join the Total and Elapsed Time frames to their reset button.
void Form_main::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // Places are read at paint time, so the lines follow the layout. They stand at one and two
    // thirds of each frame's width: for 169 pixels, 56 and 112 from its left edge.
    const int buttonTop = Command_reset_total->geometry().top();
    for (const QGroupBox* frame : {Frame_total, Frame_elapsed}) {
        const QRect place = frame->geometry();
        for (const int x : {place.left() + place.width() / 3, place.left() + 2 * place.width() / 3})
            painter.drawLine(x, place.bottom(), x, buttonTop);
    }
}

// Returns only when the user is done with the chooser: true with a port open and start-up
// finished, false when the program is to end.
bool Form_main::Load() {
    const BrandProfile& profile = CurrentBrandProfile();
    Command_cal->setText(profile.CalButtonCaption);
    setWindowTitle(ApplicationTitle() + QStringLiteral(" Version ") + VersionText());

    SerialPort& port = app.MainPort();
    // A port still open is closed before the settings change: 9600 baud, no parity, 8 data bits, 1
    // stop bit.
    if (port.IsOpen())
        port.Close();
    port.SetSettings(QStringLiteral("9600,n,8,1"));

    // The chooser either opens the port or ends the program; its close box brings a new one.
    for (;;) {
        chooser = new Form_com_select(app);
        // The chooser must outlive its own closing, because ExitChosen and PortOpened are asked
        // after it has disappeared.
        chooser->setAttribute(Qt::WA_DeleteOnClose, false);
        chooser->Load();
        // The wait captures this guarded pointer by value, so it watches this one chooser and also
        // ends if the chooser is deleted meanwhile.
        const QPointer<Form_com_select> shown = chooser;
        WaitUntil([shown] { return shown.isNull() || !shown->isVisible(); });
        // The null test has to come first, as ExitChosen would otherwise be called on a deleted
        // chooser.
        if (chooser.isNull() || chooser->ExitChosen())
            return false;
        // The successful chooser is not deleted, so PortChooser still returns it afterwards.
        if (chooser->PortOpened())
            break;
        // Deletion waits for the event loop, since a handler of the chooser may still be running;
        // the next pass points the member at a new one.
        chooser->deleteLater();
    }

    StartupAfterPortChosen();
    return true;
}

void Form_main::StartupAfterPortChosen() {
    QString reply;
    app.Link().Transact(QStringLiteral("R 124\r"), reply);
    // For "R 124 1" the text from index 5 is " 1", which hides the button.
    if (RoundHalfEven(ValueOfText(reply.mid(5))) > 0)
        Command_simulation->hide();

    // Emptied so that the answer about 124 cannot pass for a firmware version.
    reply.clear();
    app.Link().Transact(QStringLiteral("R 23\r"), reply);
    app.run.FirmwareVersionText = reply.mid(4);
    const qsizetype v = reply.indexOf(QLatin1Char('V'));
    // Parsing starts behind the first V: "R 23 V2.10" gives the number 2.1, while the text above
    // keeps " V2.10" with its space. Without a V the whole reply is parsed.
    app.run.FirmwareVersionNumber = v >= 0 ? ValueOfText(reply.mid(v + 1)) : ValueOfText(reply);

    // The order matters: initUpdateRates comes after the charts and overwrites their sample times,
    // and the timer starts only when everything a tick might use is ready.
    initMainCharts(0);
    initMainCharts(1);
    FillUnitTablesAndDictionary(app.unitTables, app.parameterTables);
    initUpdateRates();
    tmrRefresh.start();
}

void Form_main::initMainCharts(int chart) {
    SettingsStore& settings = app.Settings();
    const QString index = QString::number(chart);
    ChartSettings& c = app.charts;
    // The chart index ends each key, as in "NumPoints0". Whole numbers are rounded before the
    // cast, which alone would cut a stored 19.6 down to 19.
    c.NumPoints[chart] =
        static_cast<int>(RoundHalfEven(NumberSetting(settings, QStringLiteral("NumPoints") + index, 20)));
    c.ChartSampleTime[chart] = NumberSetting(settings, QStringLiteral("ChartSampleTime") + index, 20);
    c.VerticalMargin[chart] =
        static_cast<float>(NumberSetting(settings, QStringLiteral("VerticalMargin") + index, 0.2));
    c.VerticalMarginFixed[chart] = static_cast<int>(
        RoundHalfEven(NumberSetting(settings, QStringLiteral("VerticalMarginFixed") + index, 2)));
    c.ChartMin[chart] = static_cast<float>(NumberSetting(settings, QStringLiteral("ChartMin") + index, 25));
    c.ChartMax[chart] = static_cast<float>(NumberSetting(settings, QStringLiteral("ChartMax") + index, 50));
    // The default is the chart's own index, so without stored settings chart 0 shows flow and
    // chart 1 total.
    c.DataType[chart] =
        static_cast<int>(RoundHalfEven(NumberSetting(settings, QStringLiteral("DataType") + index, chart)));

    // The span is points times seconds per point: 20 points at 20 seconds give "TIME ( 400.0 secs
    // )".
    const QString axisText =
        QStringLiteral("TIME ( ") +
        FormatNumber(c.NumPoints[chart] * c.ChartSampleTime[chart], QStringLiteral("#.0")) +
        QStringLiteral(" secs )");
    lblXAxis[chart]->setText(axisText);
    lblXAxis[chart]->show();
    mainCharts[chart]->SetAxisTitle(axisText);
    static const std::array<QString, 3> titles{QStringLiteral("FLOW"), QStringLiteral("TOTAL"),
                                               QStringLiteral("TEMPERATURE")};
    // A stored type outside 0 to 2 has no title, and the test keeps it from indexing past the
    // array.
    if (c.DataType[chart] >= 0 && c.DataType[chart] <= 2)
        mainCharts[chart]->SetTitle(titles[static_cast<std::size_t>(c.DataType[chart])]);
}

void Form_main::initUpdateRates() {
    for (int chart = 0; chart < 2; ++chart) {
        // The same key as in initMainCharts, but with a default of 2 seconds, which is the one
        // that stays when nothing is stored.
        const double sampleTime =
            NumberSetting(app.Settings(), QStringLiteral("ChartSampleTime") + QString::number(chart), 2);
        app.charts.ChartSampleTime[chart] = sampleTime;
        app.run.ChartWindowSampleTime[chart] = sampleTime;
    }
    app.run.PanelRefreshPeriod = 0.5;
    // The clock counts in days, so periods in seconds are divided by SecondsPerDay. One reading of
    // it serves both charts and the panel, giving them a common start.
    const double now = app.platform.clock->Now();
    for (int chart = 0; chart < 2; ++chart)
        app.run.MainChartNextRefresh[chart] = now + app.charts.ChartSampleTime[chart] / SecondsPerDay;
    app.run.NextPanelRefresh = now + app.run.PanelRefreshPeriod / SecondsPerDay;
}

void Form_main::OnRefreshTick() {}

void Form_main::Shutdown() {
    if (ending)
        return;
    // Set before the exchanges, so a second click on Exit while they run returns at once.
    ending = true;
    tmrRefresh.stop();
    QString reply;
    const std::optional<QString> factory = app.platform.installation->Value(InstallationKey::FactoryPassword);
    if (factory)
        app.Link().TransactAndSettle(QStringLiteral("S 24 ") + *factory + QLatin1Char('\r'), reply);
    else
        app.Ask().MsgBox(app.platform.installation->MissingMessage(InstallationKey::FactoryPassword),
                         MsgButtons::Ok, MsgIcon::Warning);
    // These two commands go out even when the factory password is missing and the first was
    // skipped.
    app.Link().TransactAndSettle(QStringLiteral("S 57 4\r"), reply);
    app.Link().TransactAndSettle(QStringLiteral("S 24 ?\r"), reply);
    app.platform.endProgram();
}

void Form_main::changeEvent(QEvent* event) {
    // ActivationChange arrives on losing focus as well as on gaining it; isActiveWindow picks the
    // gain. The userName function is optional, so it is tested before the call.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && app.platform.userName)
        app.run.LogonUserName = app.platform.userName();
    QWidget::changeEvent(event);
}

void Form_main::closeEvent(QCloseEvent* event) {
    // The close box ends the program without a word to the meter.
    tmrRefresh.stop();
    app.MainPort().Close();
    event->accept();
    // When Shutdown is already under way it calls endProgram itself, so here only the port is
    // closed.
    if (!ending) {
        ending = true;
        app.platform.endProgram();
    }
}
