// The program's own requests outside the feature windows, driven without a window: the paths the
// main window's tests do not reach.
#include "core/app/MeterCommands.h"
#include "core/link/MeterLink.h"
#include "support/TestRig.h"

#include <QTest>

class TestMeterCommands : public QObject {
    Q_OBJECT

private slots:
    void resetTotal_data() {
        QTest::addColumn<bool>("meterAnswers");
        QTest::newRow("meter answers") << true;
        QTest::newRow("no answer") << false;
    }
    void resetTotal() {
        QFETCH(bool, meterAnswers);
        TestRig rig;
        QVERIFY(rig.StartMeter());
        QVERIFY(rig.OpenMainPort());
        if (!meterAnswers) {
            emu::Faults faults;
            faults.mutedParameters = {57};
            rig.meter->setFaults(faults);
        }
        QCOMPARE(ResetTotal(rig.app->Link()),
                 meterAnswers ? ResetTotalOutcome::Done : ResetTotalOutcome::NoResponse);
        QVERIFY(!rig.Requests().empty());
        QCOMPARE(rig.Requests().back(), std::string("S 57 2"));
    }
};

QTEST_MAIN(TestMeterCommands)
#include "tst_meter_commands.moc"
