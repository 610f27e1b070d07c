// The installation's secrets never leave the program: the main paths run once against the emulator
// with test secrets (start-up, the service code at the password prompt and the configuration screen,
// the save/restore code and a configuration file saved, a data logger run, a CAL run and its
// certificate, Exit), then each kind of output is searched
// for every secret: the settings file, every file written, every box shown, the executables.
#include "core/cal/CalLog.h"
#include "core/cal/CertificateTemplate.h"
#include "core/logger/DataLogRun.h"
#include "support/XlsxReadBack.h"
#include "support/ui/ChooserDrivers.h"
#include "support/ui/WindowRig.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CalWindow.h"
#include "ui/cal/CertificateButton.h"
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/dialogs/PortChooser.h"
#include "ui/logger/DataLoggerWindow.h"
#include "ui/main_window/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Test values of the certificate workbook's two passwords.
const QString TemplateSecret = QStringLiteral("tpl5093x");
const QString CertificateSecret = QStringLiteral("crt7716q");
const QString SerialNumber = QStringLiteral("NX104233");

struct Needle {
    QString name;
    QString text;
};

QList<Needle> Secrets() {
    return {{QStringLiteral("ServiceCode"), TestSecrets::ServiceCode},
            {QStringLiteral("FactoryPassword"), TestSecrets::FactoryPassword},
            {QStringLiteral("SaveRestoreCode"), TestSecrets::SaveRestoreCode},
            {QStringLiteral("Level1Code"), TestSecrets::Level1Code},
            {QStringLiteral("TemplatePassword"), TemplateSecret},
            {QStringLiteral("CertificatePassword"), CertificateSecret}};
}

// The needles found in the bytes, as UTF-8 or as UTF-16 (the form a string literal takes in a program).
QStringList NeedlesIn(const QByteArray& bytes, const QList<Needle>& needles) {
    QStringList found;
    for (const Needle& needle : needles) {
        const QByteArray utf16(reinterpret_cast<const char*>(needle.text.utf16()), needle.text.size() * 2);
        if (bytes.contains(needle.text.toUtf8()) || bytes.contains(utf16))
            found << needle.name;
    }
    return found;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a reader of the file can see: its bytes, each member of a zip (a workbook) inflated, and
// its text unscrambled (the CAL log).
QList<QByteArray> Readings(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    QList<QByteArray> readings{bytes, UnscrambleLine(QString::fromLatin1(bytes)).toLatin1()};
    for (const QString& member : xlsx::ZipMemberNames(bytes))
        if (const std::optional<QByteArray> inflated = xlsx::ZipMember(bytes, member))
            readings << *inflated;
    return readings;
}

// Every file under the folder that holds one of the needles, as "file: names".
QStringList FilesHolding(const QString& folder, const QList<Needle>& needles) {
    QStringList hits;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QStringList found;
        for (const QByteArray& reading : Readings(path))
            for (const QString& name : NeedlesIn(reading, needles))
                if (!found.contains(name))
                    found << name;
        if (!found.isEmpty())
            hits << path + QStringLiteral(": ") + found.join(u' ');
    }
    return hits;
}

// The office program as the certificate sees it: keeps a copy of the filled sheet it is given, then
// runs the installed office program, or without one writes the sheet where the PDF goes.
bool WriteOfficeProgram(const QString& path, const QString& sheetCopy) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString action = office.isEmpty()
                               ? QStringLiteral("cp \"$input\" \"$outdir/$(basename \"$input\" .fods).pdf\"")
                               : QStringLiteral("exec '%1' \"$@\"").arg(office);
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "for arg do\n"
                                          "  [ \"$previous\" = --outdir ] && outdir=$arg\n"
                                          "  previous=$arg; input=$arg\n"
                                          "done\n"
                                          "cp \"$input\" '%1'\n%2\n")
                               .arg(sheetCopy, action);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0 &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestSecretsStayInside : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    std::unique_ptr<MainWindow> window;
    QString workbookPath;
    QString calLogPath;
    QString filledSheetPath;

private slots:
    void initTestCase() {
        rig = std::make_unique<WindowRig>();
        rig->SetTestSecrets();
        rig->installation.SetValueForTest(InstallationKey::TemplatePassword, TemplateSecret);
        rig->installation.SetValueForTest(InstallationKey::CertificatePassword, CertificateSecret);
        emu::Options options;
        options.passwords[TestSecrets::FactoryPassword.toStdString()] = 3;
        options.passwords[TestSecrets::SaveRestoreCode.toStdString()] = 2;
        options.calSeconds = 3;
        QVERIFY(rig->StartMeter(5, options));

        // Whatever the program writes lands in the test's folder, default places in the home folder included.
        const QDir folder(rig->folder.path());
        QVERIFY(folder.mkpath(QStringLiteral("home")) && folder.mkpath(QStringLiteral("logs")) &&
                folder.mkpath(QStringLiteral("cal")) && folder.mkpath(QStringLiteral("config")));
        qputenv("HOME", folder.filePath(QStringLiteral("home")).toUtf8());
        workbookPath = folder.filePath(QStringLiteral("logs/run.xlsx"));
        calLogPath = folder.filePath(QStringLiteral("cal/CAL_log.txt"));
        filledSheetPath = folder.filePath(QStringLiteral("cal/filled-sheet.fods"));
        rig->settings.SaveSetting(QStringLiteral("Comm Settings"), QStringLiteral("USBPort"),
                                  QStringLiteral("5"));
        rig->settings.SaveSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename"), workbookPath);
        rig->settings.SaveSetting(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                                  QStringLiteral("1"));
        rig->settings.SaveSetting(QStringLiteral("ZRO"), QStringLiteral("Filename"), calLogPath);

        // Start-up through the port chooser.
        window = std::make_unique<MainWindow>(*rig->app);
        WhenChooserReady(*window, [](PortChooser& chooser) { chooser.OkButton()->click(); });
        QVERIFY(window->Load());
        window->show();

        // The service code at the password prompt: the factory password goes to the meter.
        rig->prompts.inputAnswers << TestSecrets::ServiceCode;
        window->Command_configure->click();
        QVERIFY(rig->app->run.ServiceMode);
        QCOMPARE(rig->app->run.AccessLevel, 3);

        // The configuration screen with its service items, opened and closed.
        QPointer<ConfigurationScreen> screen = window->configScreen;
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(window->Command_configure->text(), QStringLiteral("Configure"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->FormLoading, 60000);
        screen->Command_exit->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 20000);
        QVERIFY(!rig->app->run.ConfigOwnsLink);

        // A new password entry (as after a refused one): the save/restore code, and a configuration
        // file saved from the screen it opens.
        rig->app->run.EnteredPassword = QStringLiteral("-");
        rig->prompts.inputAnswers << TestSecrets::SaveRestoreCode;
        window->Command_configure->click();
        screen = window->configScreen;
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->FormLoading, 60000);
        QVERIFY(screen->frmLevel2Password->isVisible());
        const QString configPath = folder.filePath(QStringLiteral("config/meter.txt"));
        AnswerFileChooser(screen, *rig->app, configPath);
        screen->Command_save_config->click();
        QVERIFY(QFileInfo(configPath).size() > 0);
        screen->Command_exit->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 20000);

        // A data logger run, its timers driven by hand, that saves its workbook.
        window->Command_data_log->click();
        QPointer<DataLoggerWindow> logger = window->logRecorder;
        QVERIFY(logger);
        logger->tmrUpdateGrid.stop();
        logger->lstParms->item(1)->setSelected(true);
        logger->tmrUpdateGrid_Timer();
        logger->btnDataLogEnable->click();
        QVERIFY(rig->app->logger.LoggingActive);
        DataLogRun& run = LoggerRun(*rig->app);
        run.Timer_log.stop();
        run.Timer_save_to_file.stop();
        rig->clock.AdvanceSeconds(1);
        run.Timer_log_Timer();
        logger->btnDataLogEnable->click();
        QVERIFY(!rig->app->logger.LoggingActive);
        QVERIFY(xlsx::ReadSheet(workbookPath));

        // A CAL run appends its record to the log; the certificate is made from it.
        window->Command_cal->click();
        QPointer<CalWindow> cal = window->calWindow;
        QVERIFY(cal);
        cal->Command_verify->click();
        QVERIFY(!cal->RunInProgress());
        QVERIFY(!LastCalRecord(calLogPath, SerialNumber).isEmpty());

        CertificateSetup setup = CertificateSetup::Default();
        setup.templateFile = folder.filePath(QStringLiteral("cal/") + CertificateTemplateFileName);
        QString error;
        QVERIFY2(WriteCertificateTemplate(setup.templateFile, TemplateSecret, &error), qPrintable(error));
        setup.officeProgram = folder.filePath(QStringLiteral("office"));
        QVERIFY(WriteOfficeProgram(setup.officeProgram, filledSheetPath));
        setup.openDocument = [](const QUrl&) { return true; };
        MakeCalCertificate(*rig->app, calLogPath, nullptr, setup);
        QVERIFY(QFileInfo::exists(filledSheetPath));
        QVERIFY(QFileInfo::exists(CertificatePdfPath(calLogPath, SerialNumber)));

        window->Command_exit->click();
        QCOMPARE(rig->endProgramCalls, 1);
    }

    void cleanupTestCase() {
        window.reset();
        rig.reset();
    }

    void settingsFile() {
        const QByteArray settings = ReadAll(rig->settings.FileName());
        QVERIFY(settings.contains("USBPort"));
        const QStringList leaks = NeedlesIn(settings, Secrets());
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u' ')));
    }

    void filesWritten() {
        const QStringList leaks = FilesHolding(rig->folder.path(), Secrets());
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
        // The search reads inside the workbook and the scrambled CAL log.
        QVERIFY(FilesHolding(rig->folder.path(), {{QStringLiteral("header"), QStringLiteral("Time Stamp")}})
                    .contains(workbookPath + QStringLiteral(": header")));
        QVERIFY(FilesHolding(rig->folder.path(), {{QStringLiteral("serial"), SerialNumber}})
                    .contains(calLogPath + QStringLiteral(": serial")));
    }

    void boxesShown() {
        QVERIFY(!rig->prompts.shown.isEmpty());
        for (const ScriptedPrompts::Shown& box : rig->prompts.shown) {
            const QString all = box.text + u'\n' + box.title + u'\n' + box.preset + u'\n' + box.detail;
            QVERIFY2(NeedlesIn(all.toUtf8(), Secrets()).isEmpty(), qPrintable(all));
        }
    }

    void executables_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("knownText"); // shows that the search sees the program's own texts
        QTest::newRow("NorixView") << QStringLiteral("NorixView") << QStringLiteral("Wrong password");
        QTest::newRow("template writer") << QStringLiteral("norix-cal-template") << CertificateSheetName;
    }
    void executables() {
#if defined(__SANITIZE_ADDRESS__)
        // An instrumented build names its check data with running numbers (".Lubsan_data7391"),
        // which the four-digit test codes match; the plain build carries this check.
        QSKIP("instrumented executables hold numbered check labels");
#endif
        QFETCH(QString, program);
        QFETCH(QString, knownText);
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
        const QByteArray bytes = ReadAll(path);
        QVERIFY2(!bytes.isEmpty(),
                 qPrintable(path + QStringLiteral(" is missing: build every target first")));
        QCOMPARE(NeedlesIn(bytes, Secrets()), QStringList());
        QCOMPARE(NeedlesIn(bytes, {{QStringLiteral("known"), knownText}}),
                 QStringList{QStringLiteral("known")});
    }
};

QTEST_MAIN(TestSecretsStayInside)
#include "tst_secrets.moc"
