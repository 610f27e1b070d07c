// The platform seams that hold logic of their own: day numbers, settings, installation file,
// port numbers.
#include "core/platform/Clock.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/PortDirectory.h"
#include "core/platform/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

// Checks platform helpers against values worked out by hand and files made in temporary folders.
// Day numbers are converted in both directions, relying on the time zone that main sets before the
// tests run. Settings are written by one store and read by another, and a store also feeds
// PortDirectory, which turns a COM number into a device path. InstallationSettings is loaded from
// a list of candidate files and judged by the values it yields, the problem it reports and what
// its messages give away.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void dayNumbers_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<double>("dayNumber");
        // Whole days count from 30 December 1899 and the fraction is the part of the day gone by:
        // noon on 1 January 1900 is 2.5.
        QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon") << QDateTime(QDate(1900, 1, 1), QTime(12, 0)) << 2.5;
        QTest::newRow("a second") << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << 45356.0 + 1 / 86400.0;
        // The clocks go forward that morning in Berlin; the wall clock still reads 14:00.
        QTest::newRow("clock change day")
            << QDateTime(QDate(2024, 3, 31), QTime(14, 0)) << 45382.0 + 14 / 24.0;
    }
    void dayNumbers() {
        QFETCH(QDateTime, when);
        QFETCH(double, dayNumber);
        // 1e-9 of a day is under a tenth of a millisecond, so a lost second, about 1.2e-5, fails.
        // The way back is compared exactly and has to round, as 1/86400 has no exact double.
        QVERIFY(qAbs(DayNumberFromDateTime(when) - dayNumber) < 1e-9);
        QCOMPARE(DateTimeFromDayNumber(dayNumber), when);
    }

    void settingsStore() {
        QTemporaryDir folder;
        const QString file = folder.filePath("s.ini");
        {
            // The inner block ends the first store, so the second can only get the 7 from the
            // file.
            SettingsStore settings(file);
            QCOMPARE(settings.GetSetting("Comm Settings", "USBPort", "1"), QStringLiteral("1"));
            // Asking with a default must not store that default.
            QVERIFY(!settings.HasSetting("Comm Settings", "USBPort"));
            settings.SaveSetting("Comm Settings", "USBPort", "7");
        }
        SettingsStore again(file);
        QCOMPARE(again.GetSetting("Comm Settings", "USBPort"), QStringLiteral("7"));
        // "Log_Setting" and "LogSetting" are two sections.
        again.SaveSetting("Log_Setting", "Filename", "a");
        again.SaveSetting("LogSetting", "SampleTime", "5");
        QCOMPARE(again.GetSetting("Log_Setting", "SampleTime", "none"), QStringLiteral("none"));
    }

    // The technician writes the section by hand with a plain blank.
    void portDevices() {
        QTemporaryDir folder;
        QFile ini(folder.filePath("s.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Port Devices]\nCOM5=/dev/serial/by-id/usb-meter\n");
        ini.close();
        SettingsStore settings(ini.fileName());
        PortDirectory ports(&settings);
        // The entry in the file wins over the built-in names, which for the numbers around it are
        // ttyS ones.
        QCOMPARE(ports.DevicePath(5), QStringLiteral("/dev/serial/by-id/usb-meter"));
        QCOMPARE(ports.DevicePath(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(ports.DevicePath(32), QStringLiteral("/dev/ttyS31"));
        QCOMPARE(ports.DevicePath(33), QStringLiteral("/dev/ttyUSB0"));
        // The ACM names start at 65, so 96 gives 96 - 65 = 31, the last one; 97 and 0 give an
        // empty path.
        QCOMPARE(ports.DevicePath(65), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(ports.DevicePath(96), QStringLiteral("/dev/ttyACM31"));
        QCOMPARE(ports.DevicePath(97), QString());
        QCOMPARE(ports.DevicePath(0), QString());
    }

    void installationFile_data() {
        QTest::addColumn<QFileDevice::Permissions>("permissions");
        QTest::addColumn<bool>("used");
        QTest::newRow("owner only") << (QFileDevice::ReadOwner | QFileDevice::WriteOwner) << true;
        QTest::newRow("group may read")
            << (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) << true;
        // Being writable by the group or by others rules the file out; being readable by the group
        // does not.
        QTest::newRow("others may write") << (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther)
                                          << false;
        QTest::newRow("group may write")
            << (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup) << false;
    }
    void installationFile() {
        QFETCH(QFileDevice::Permissions, permissions);
        QFETCH(bool, used);
        QTemporaryDir folder;
        QFile file(folder.filePath("installation.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# codes\nServiceCode = 4242\nFactoryPassword=\n[Secrets]\nLevel1Code = 11\n");
        file.close();
        QVERIFY(file.setPermissions(permissions));
        // The first path does not exist, so loading has to move on to the second.
        const InstallationSettings settings =
            InstallationSettings::Load({folder.filePath("missing.conf"), file.fileName()});
        QCOMPARE(settings.Value(InstallationKey::ServiceCode).has_value(), used);
        QCOMPARE(settings.Problem().isEmpty(), used);
        QVERIFY(!settings.Value(InstallationKey::FactoryPassword)); // present but empty
        const QString message = settings.MissingMessage(InstallationKey::FactoryPassword);
        QVERIFY(message.contains("FactoryPassword"));
        // The message names the missing key but must not quote a value that stands in the same
        // file.
        QVERIFY(!message.contains("4242"));
        // This key stands below a section heading and is still found by its name alone.
        if (used)
            QCOMPARE(settings.Value(InstallationKey::Level1Code).value_or(QString()), QStringLiteral("11"));
    }

    void noInstallationFile() {
        const InstallationSettings settings = InstallationSettings::Load({"/nonexistent/installation.conf"});
        QVERIFY(!settings.Value(InstallationKey::ServiceCode));
        QVERIFY(
            settings.MissingMessage(InstallationKey::ServiceCode).contains("/nonexistent/installation.conf"));
    }
};

// The zone is set before the tests touch local time. On 31 March 2024 Berlin skips an hour, so
// 14:00 comes 13 hours after midnight; a conversion that counted elapsed time would give 13/24
// instead of 14/24 and fail. In a zone without that change the case would prove nothing.
int main(int argc, char* argv[]) {
    // Day numbers follow the wall clock, also where the clocks change.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QCoreApplication application(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platform.moc"
