// The windows on a real X screen (Xvfb) of a laptop's size, at 1x and 2x scaling, against the
// emulator: each window lies within the screen, every visible control lies within its parent
// (a scroll area's page may be larger than the area: it scrolls), no grid heading is cut, and the
// trend charts draw their titles in full.
//
// The test starts its own Xvfb. NORIX_TEST_SCREEN sets the screen ("1366x768" when unset),
// QT_SCALE_FACTOR the scaling; NORIX_SCREENSHOT_DIR, when set, receives a picture of each window.
#include "core/app/AppState.h"
#include "support/ui/WindowRig.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CalWindow.h"
#include "ui/charts/ChartWindow.h"
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/logger/DataLoggerWindow.h"
#include "ui/main_window/MainWindow.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/TrendChart.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

// An X server of its own on a free display, for as long as the test runs.
class XvfbServer {
public:
    // False (with the reason in `error`) when the server did not start.
    bool Start(const QByteArray& screen, QByteArray& display, QString& error) {
        int fds[2];
        if (pipe(fds) != 0) {
            error = QStringLiteral("no pipe");
            return false;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a test killed on timeout takes its server along
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            const QByteArray geometry = screen + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", geometry.constData(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            error = QStringLiteral("no fork");
            return false;
        }
        // Xvfb writes the display number it took once it accepts connections.
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        while (!number.endsWith('\n') && poll(&wait, 1, 30000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1)
                break;
            number.append(c);
        }
        close(fds[0]);
        if (!number.endsWith('\n')) {
            error = QStringLiteral("Xvfb did not start (is it installed?)");
            return false;
        }
        display = ":" + number.trimmed();
        return true;
    }
    ~XvfbServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    pid_t pid = -1;
};

QString Describe(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    const QVariant caption = widget->property("text");
    if (caption.isValid() && !caption.toString().isEmpty())
        text += QStringLiteral(" \"") + caption.toString() + QLatin1Char('"');
    const QVariant title = widget->property("title");
    if (title.isValid() && !title.toString().isEmpty())
        text += QStringLiteral(" \"") + title.toString() + QLatin1Char('"');
    return text;
}

// Every visible control that reaches beyond its parent: cut off, or out of sight and out of reach.
// A scroll area's page is the one child allowed to be larger than its parent: it scrolls.
void FindCutControls(const QWidget& parent, QStringList& cut) {
    const auto* scroller = qobject_cast<const QScrollArea*>(parent.parentWidget());
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisible())
            continue;
        const bool page = scroller != nullptr && child == scroller->widget(); // in the area's viewport
        if (!page && !parent.rect().contains(child->geometry()))
            cut << QStringLiteral("%1 at (%2,%3 %4x%5) beyond %6 (%7x%8)")
                       .arg(Describe(child))
                       .arg(child->x())
                       .arg(child->y())
                       .arg(child->width())
                       .arg(child->height())
                       .arg(Describe(&parent))
                       .arg(parent.width())
                       .arg(parent.height());
        FindCutControls(*child, cut);
    }
}

// Headings of the grids (their first row) that do not fit their column.
void FindCutHeadings(const QWidget& window, QStringList& cut) {
    for (const QTableWidget* grid : window.findChildren<QTableWidget*>()) {
        if (!grid->isVisible() || grid->rowCount() == 0)
            continue;
        const QFontMetrics metrics(grid->font());
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* heading = grid->item(0, column);
            if (heading != nullptr &&
                metrics.horizontalAdvance(heading->text()) + 6 > grid->columnWidth(column))
                cut << QStringLiteral("heading \"%1\" in a column %2 wide")
                           .arg(heading->text())
                           .arg(grid->columnWidth(column));
        }
    }
}

// Chart texts the chart had to shorten ("..."): an axis title or a chart title with no room.
void FindCutChartTexts(const QWidget& window, QStringList& cut) {
    for (const TrendChart* chart : window.findChildren<TrendChart*>()) {
        if (!chart->isVisible() || chart->scene() == nullptr)
            continue;
        bool axisTitleShown = chart->AxisTitle().isEmpty();
        for (const QGraphicsItem* item : chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text == nullptr || !text->isVisible())
                continue;
            const QString shown = text->toPlainText();
            if (shown.contains(QStringLiteral("...")) || shown.contains(QChar(0x2026)))
                cut << QStringLiteral("chart text \"%1\" (axis title \"%2\")").arg(shown, chart->AxisTitle());
            axisTitleShown = axisTitleShown || shown == chart->AxisTitle();
        }
        if (!axisTitleShown)
            cut << QStringLiteral("axis title \"%1\" not drawn").arg(chart->AxisTitle());
    }
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    std::unique_ptr<MainWindow> window;

    // Shown, laid out and drawn, then checked; a picture of it when asked for.
    void Check(QWidget& shown, const QString& name) {
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QApplication::processEvents();
        for (TrendChart* chart : shown.findChildren<TrendChart*>())
            chart->grab(); // lays the chart's texts out as drawn

        const QRect screen = shown.screen()->geometry();
        QVERIFY2(screen.contains(shown.frameGeometry()),
                 qPrintable(QStringLiteral("%1 at (%2,%3 %4x%5) beyond the screen (%6x%7)")
                                .arg(name)
                                .arg(shown.frameGeometry().x())
                                .arg(shown.frameGeometry().y())
                                .arg(shown.frameGeometry().width())
                                .arg(shown.frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QStringList cut;
        FindCutControls(shown, cut);
        FindCutHeadings(shown, cut);
        FindCutChartTexts(shown, cut);
        QVERIFY2(cut.isEmpty(),
                 qPrintable(name + QStringLiteral(":\n  ") + cut.join(QStringLiteral("\n  "))));

        const QString folder = qEnvironmentVariable("NORIX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shown.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

private slots:
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeterAndOpen());
        rig->meter->setValue(0, "49.874");
        rig->meter->setValue(20, "12351.2");
        rig->meter->setValue(12, "21.5");
        window = std::make_unique<MainWindow>(*rig->app);
        window->StartupAfterPortChosen();
        window->tmrRefresh.stop();
        rig->app->run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
    }
    void cleanup() {
        // The configuration screen is a window of its own; it goes before the meter does.
        delete window->configScreen.data();
        window.reset();
        rig.reset();
    }

    void mainWindow() {
        window->show();
        // Samples in both main charts, so their axes carry numbers.
        for (int i = 0; i < 3; ++i) {
            rig->clock.AdvanceSeconds(2);
            window->OnRefreshTick();
        }
        Check(*window, QStringLiteral("main-window"));
    }

    void chartWindows() {
        window->show();
        window->Command_charts->click();
        ChartWindow* first = window->chartWindows[0];
        ChartWindow* second = window->chartWindows[1];
        QVERIFY(first != nullptr && second != nullptr);
        Check(*first, QStringLiteral("chart-1"));
        Check(*second, QStringLiteral("chart-2"));
        QVERIFY2(!first->frameGeometry().intersects(second->frameGeometry()), "the chart windows overlap");
    }

    void configurationScreen() {
        window->show();
        window->Command_configure->click();
        ConfigurationScreen* screen = window->configScreen;
        QVERIFY(screen != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->FormLoading, 30000);
        Check(*screen, QStringLiteral("configuration"));
    }

    void dataLogger() {
        window->show();
        window->Command_data_log->click();
        DataLoggerWindow* logger = window->logRecorder;
        QVERIFY(logger != nullptr);
        logger->lstParms->selectAll(); // every column title in the grid
        QTRY_COMPARE_WITH_TIMEOUT(logger->MSFlexGrid1->rowCount(), logger->lstParms->count() + 1, 10000);
        Check(*logger, QStringLiteral("data-logger"));
    }

    // The CAL window, and every text its result label shows, whole in the label at this scaling.
    void calWindow_data() {
        QTest::addColumn<QString>("result");
        for (const char* text : {"No Answer Detected", "CAL Stopped", "CAL Warning (-0.75)",
                                 "CAL Fail (-123.45)", "CAL Pass (0.12)"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void calWindow() {
        QFETCH(QString, result);
        CalWindow cal(*rig->app);
        cal.show();
        cal.ShowResult(result);
        cal.Label_result->show();
        QCOMPARE(cal.Label_result->text(), result);
        QVERIFY2(TextFitsLabel(*cal.Label_result),
                 qPrintable(QStringLiteral("\"%1\" at %2 pt in a label %3 px wide")
                                .arg(result)
                                .arg(cal.Label_result->font().pointSize())
                                .arg(cal.Label_result->contentsRect().width())));
        Check(cal, QStringLiteral("cal-") +
                       QString(result).remove(QRegularExpression(QStringLiteral("[^A-Za-z]"))));
    }
};

int main(int argc, char* argv[]) {
    XvfbServer xvfb;
    QByteArray display;
    QString error;
    const QByteArray screen = qEnvironmentVariableIsSet("NORIX_TEST_SCREEN") ? qgetenv("NORIX_TEST_SCREEN")
                                                                             : QByteArray("1366x768");
    if (!xvfb.Start(screen, display, error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_fit.moc"
