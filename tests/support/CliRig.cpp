/*
 * Runs the command-line program as a child process against an emulated meter. Install lays out a
 * temporary folder with the binary, its secrets, a certificate template and settings that lead
 * COM5 to the meter, and must succeed before anything is started. Start launches the child in an
 * environment confined to that folder, Finish waits and collects its output, and Cli does both in
 * one call.
 */
#include "support/CliRig.h"

#include "core/cal/CertificateTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>

bool CliRig::Install(emu::Options options) {
    if (!home.isValid() || !QDir().mkpath(Path(QStringLiteral("bin"))) ||
        !QDir().mkpath(Path(QStringLiteral("etc/norixview"))) || !QDir().mkpath(Path(QStringLiteral("home"))))
        return false;
    cli = Path(QStringLiteral("bin/norix-cli"));
    // QFile::copy refuses to overwrite, so a second Install on the same rig returns false here.
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/norix-cli"), cli))
        return false;
    QFile installation(Path(QStringLiteral("etc/norixview/installation.conf")));
    if (!installation.open(QIODevice::WriteOnly))
        return false;
    // The six values are filled in by one arg call, so a value that itself contains a percent
    // marker is not substituted again.
    installation.write(QStringLiteral("ServiceCode = %1\nFactoryPassword = %2\nSaveRestoreCode = %3\n"
                                      "Level1Code = %4\nTemplatePassword = %5\nCertificatePassword = %6\n")
                           .arg(TestSecrets::ServiceCode, TestSecrets::FactoryPassword,
                                TestSecrets::SaveRestoreCode, TestSecrets::Level1Code, TemplatePassword,
                                CertificatePassword)
                           .toUtf8());
    // Closing flushes the text to disk before the child can read it; the file is then limited to
    // its owner because it holds codes and passwords.
    installation.close();
    if (!installation.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (!WriteCertificateTemplate(Path(QStringLiteral("bin/cal_certificate_template.fods")), TemplatePassword,
                                  nullptr))
        return false;
    if (!rig.StartMeter(5, options))
        return false;
    // COM5 is the meter, as the windows' settings map it.
    SettingsStore settings(SettingsFile());
    // The port number given to StartMeter, the COM5 key and the USBPort value must stay the same,
    // or the settings point away from the meter.
    settings.SaveSetting(QStringLiteral("Port Devices"), QStringLiteral("COM5"), rig.MeterLinkPath());
    settings.SaveSetting(QStringLiteral("Comm Settings"), QStringLiteral("USBPort"), QStringLiteral("5"));
    return true;
}

QProcessEnvironment CliRig::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the rest of the test's environment, so a display or platform plugin
    // chosen for the test run has to be taken out.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // SettingsFile lies below this folder; changing one path without the other would leave the
    // child without the settings written by Install.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    return environment;
}

bool CliRig::Start(QProcess& process, const QStringList& arguments, const QString& input,
                   const std::function<void()>& childSetup) const {
    process.setProcessEnvironment(Environment());
    // A test run that is killed must not leave a logging run polling a port that a later test's meter
    // gets.
    process.setChildProcessModifier([childSetup] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This runs between fork and exec, so childSetup should make only async-signal-safe calls.
        // The death signal set above survives the exec, and it follows the thread that started the
        // child.
        if (childSetup)
            childSetup();
    });
    process.start(cli, arguments);
    if (!process.waitForStarted())
        return false;
    if (!input.isNull())
        process.write(input.toUtf8());
    // Without the end of input, a child that reads to the end of its standard input would wait
    // forever. Data already written is still delivered first.
    process.closeWriteChannel();
    return true;
}

CliRun CliRig::Finish(QProcess& process, int timeoutMs) const {
    CliRun run;
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun CliRig::Cli(const QStringList& arguments, const QString& input) const {
    // A child that cannot be started gives the default result: exit code -1 and no output.
    QProcess process;
    if (!Start(process, arguments, input))
        return {};
    return Finish(process);
}

// Counts exact matches among the requests the emulator reports; without a meter the count is 0.
long CliRig::RequestCount(const std::string& request) const {
    const std::vector<std::string> requests = rig.Requests();
    return std::count(requests.begin(), requests.end(), request);
}

// Latin-1 maps each byte to one character, so no byte is lost in decoding. A file that cannot be
// opened reads as empty text.
QString CliRig::ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Replaces any existing content; a short write counts as failure.
bool CliRig::WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
