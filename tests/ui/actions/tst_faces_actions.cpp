// One procedure, two faces: the simulation window, the serial bus window and the K-factor screen
// send the meter the same requests for an action as norix-cli does for it.
#include "core/configuration/BusSettings.h"
#include "support/CliRig.h"
#include "support/ui/WindowRig.h"
#include "ui/configuration/SerialBusWindow.h"
#include "ui/kfactor/KfactorWindow.h"
#include "ui/simulation/SimulationWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// QStringList lets QCOMPARE report the first differing request as readable text.
QStringList Texts(const std::vector<std::string>& requests) {
    QStringList lines;
    for (const std::string& request : requests)
        lines << QString::fromStdString(request);
    return lines;
}

// The command's requests from `first` on, without the lock at its end.
QStringList CommandPart(const QStringList& requests, const QString& first, int from = 0) {
    // A first request that is not found gives an empty list rather than the whole transcript, so
    // the comparison fails instead of matching by chance.
    const qsizetype start = requests.indexOf(first, from);
    QStringList part = requests.mid(start < 0 ? requests.size() : start);
    if (!part.isEmpty() && part.last() == QLatin1String("S 24 ?"))
        part.removeLast();
    return part;
}

} // namespace

// Each test drives a window on one meter and norix-cli on another, then compares the two
// transcripts. cliRig is installed once for the class, while rig is rebuilt for each test.
class TestFacesActions : public QObject {
    Q_OBJECT

    CliRig cliRig;
    std::unique_ptr<WindowRig> rig;

    // Clears the transcript first, so the result holds this command's requests alone. A failed run
    // returns one line such as "exit 2"; CommandPart finds no request in it and yields an empty
    // list, and the reason is left in the warning.
    QStringList Cli(QStringList arguments, const QString& password) {
        cliRig.rig.meter->clearTranscript();
        arguments << "--port"
                  << "5"
                  << "--password-stdin";
        const CliRun run = cliRig.Cli(arguments, password);
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.err));
        return run.exitCode == 0 ? Texts(cliRig.rig.Requests())
                                 : QStringList{"exit " + QString::number(run.exitCode)};
    }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeterAndOpen(5, TestSecrets::MeterOptions()));
        rig->app->run.FirmwareVersionText = QStringLiteral(" V5.1,3.60");
    }
    void cleanup() { rig.reset(); }

    // Opened, a flow typed into its box, "Flow enable" ticked, Start, Exit.
    void simulation() {
        QTimer refresh;
        QPointer<SimulationWindow> window = new SimulationWindow(*rig->app, refresh);
        // Cleared after construction, so the comparison starts with what Load sends.
        rig->meter->clearTranscript();
        window->Load();
        window->show();
        // Queued before the click, because the click itself asks for the flow.
        rig->prompts.inputAnswers << QStringLiteral("12.5");
        QTest::mouseClick(window->Text_flow, Qt::LeftButton);
        window->Check_flow_sim->setChecked(true);
        window->Command_start->click();
        window->Command_exit->click();
        // Taken before the window is deleted, so nothing sent during destruction is compared. The
        // QPointer turns null if Exit has already destroyed the window, and deleting null does
        // nothing.
        const QStringList byWindow = Texts(rig->Requests());
        delete window.data();

        // The factory password request marks where the action starts in the command's transcript;
        // what comes before it is connection and start-up.
        const QString factory = "S 024 " + TestSecrets::FactoryPassword;
        const QStringList byCli =
            CommandPart(Cli({"simulate", "--flow", "12.5", "--for", "0.1"}, CliRig::Password()), factory);
        QCOMPARE(byCli, byWindow);
        // Equality alone would also hold for two lists that both lack the flow.
        QVERIFY(byWindow.contains("S 045 12.5"));
    }

    // Opened on a Modbus meter, 115200 chosen from the baud list.
    void serialBus() {
        QPointer<SerialBusWindow> window = new SerialBusWindow(*rig->app);
        rig->meter->clearTranscript();
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->Loaded(); }, 5000));
        // The baud choice waits until the guard timer has fired. The spy is set up just for a
        // running timer, since on an idle one it would wait three seconds and fail.
        if (window->Timer_load_guard->isActive()) {
            QSignalSpy guard(window->Timer_load_guard, &QTimer::timeout);
            QVERIFY(guard.wait(3000));
        }
        window->Combo_baud->setCurrentIndex(window->Combo_baud->findText("115200"));
        const QStringList byWindow = Texts(rig->Requests());
        delete window.data();

        const QStringList byCli =
            CommandPart(Cli({"bus", "set", "baud", "115200"}, CliRig::Password()), "R 125");
        QCOMPARE(byCli, byWindow);
        // The entry 115200 goes to the meter as the code 0, not as the number itself.
        QVERIFY(byWindow.contains("S 121 0"));
    }

    // Opened, the correction of point 3 entered; the screen loads the curve again.
    void kfactorCurve() {
        QPointer<KfactorWindow> window = new KfactorWindow(*rig->app);
        rig->meter->clearTranscript();
        window->show();
        // The load count tells the first load from the reload after the entry: 1 here, 2 once the
        // correction has been sent and the curve read back.
        QVERIFY(QTest::qWaitFor([&] { return window->LoadsDone() == 1; }, 10000));
        rig->prompts.inputAnswers << QStringLiteral("0.55");
        QTableWidget* grid = window->Grid_curve;
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the table. Row 3, column 1 holds the correction of point 3.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(3, 1)).center());
        QVERIFY(QTest::qWaitFor([&] { return window->LoadsDone() == 2; }, 10000));
        const QStringList byWindow = Texts(rig->Requests());
        delete window.data();

        const QString path = cliRig.Path("faces-curve.csv");
        // The flow column stays empty, so the row gives the correction alone, as the entry on the
        // screen does.
        QVERIFY(CliRig::WriteFile(path, "point,flow [SCFM],correction [%]\r\n3,,0.55\r\n"));
        // This command is given the service code, where the other two tests pass the ordinary
        // password.
        const QStringList all = Cli({"kfactor", "load", path}, TestSecrets::ServiceCode + QLatin1Char('\n'));
        // After the start-up reads that give the software version.
        const QStringList byCli =
            CommandPart(all, "S 024 " + TestSecrets::FactoryPassword, static_cast<int>(all.indexOf("R 23")));
        QCOMPARE(byCli, byWindow);
        QVERIFY(byWindow.contains("S 441 0.55"));
    }
};

QTEST_MAIN(TestFacesActions)
#include "tst_faces_actions.moc"
