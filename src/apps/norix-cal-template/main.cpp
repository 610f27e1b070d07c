// Writes the CAL certificate template of an installation: the certificate sheet protected with
// the installation's template password, which comes from the installation file or from standard
// input and never from this program.
#include "core/cal/CertificateTemplate.h"
#include "core/platform/AppInfo.h"
#include "core/platform/InstallationSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {
// Returns the exit code, so that main can end with `return Fail(...)`. The prefix is the
// application name, which main sets before its first call.
int Fail(const QString& message) {
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << Qt::endl;
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norix-cal-template"));
    QCoreApplication::setApplicationVersion(VersionText());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Writes the CAL certificate template, a flat OpenDocument spreadsheet whose sheet \"%1\" "
            "is protected with the installation's template password.")
            .arg(CertificateSheetName));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption installationOption(
        QStringLiteral("installation"),
        // Told in words, not as the paths of this copy: the manual page is made from this text.
        QStringLiteral("Read %1 from this installation file (default: the installation file the program "
                       "reads, ../etc/norixview/installation.conf from the program's folder, or "
                       "/etc/norixview/installation.conf).")
            .arg(InstallationKey::TemplatePassword),
        QStringLiteral("file"));
    const QCommandLineOption stdinOption(
        QStringLiteral("password-stdin"),
        QStringLiteral("Read the template password from the first line of standard input instead."));
    parser.addOption(installationOption);
    parser.addOption(stdinOption);
    parser.addPositionalArgument(QStringLiteral("output"),
                                 QStringLiteral("The template to write (default: %1 beside this program).")
                                     .arg(CertificateTemplateFileName),
                                 QStringLiteral("[output]"));
    // On --help, --version or an unknown option, process() prints its text and ends the program
    // here.
    parser.process(application);

    // Refused rather than ranked, so that no password source is silently ignored.
    if (parser.isSet(installationOption) && parser.isSet(stdinOption))
        return Fail(QStringLiteral("give either --installation or --password-stdin, not both."));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return Fail(QStringLiteral("only one output file can be written."));
    // The default is beside the program, whatever the current folder is; a relative path given as
    // the argument counts from the current folder.
    const QString output =
        positional.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(CertificateTemplateFileName)
            : positional.first();

    std::optional<QString> password;
    if (parser.isSet(stdinOption)) {
        QTextStream in(stdin);
        // readLine() drops the line end but keeps blanks, which thus belong to the password. An
        // empty first line and an input without any line are both treated as no password.
        const QString line = in.readLine();
        if (!line.isEmpty())
            password = line;
        if (!password)
            return Fail(QStringLiteral("no template password on standard input."));
    } else {
        // A file named with --installation is the only one read; the default candidates are not
        // tried after it.
        const InstallationSettings installation =
            parser.isSet(installationOption)
                ? InstallationSettings::LoadFile(parser.value(installationOption))
                : InstallationSettings::Load(InstallationSettings::DefaultCandidates());
        password = installation.Value(InstallationKey::TemplatePassword);
        if (!password)
            return Fail(installation.MissingMessage(InstallationKey::TemplatePassword));
    }

    QString error;
    // Both branches above have returned if there was no password, so the optional holds a value
    // here. It may not be dereferenced any earlier.
    if (!WriteCertificateTemplate(output, *password, &error))
        return Fail(QStringLiteral("%1 cannot be written: %2").arg(output, error));
    // Printed only after a successful write, with the platform's own separators; errors go to
    // stderr through Fail, so stdout carries nothing but this line and the help and version texts.
    QTextStream(stdout) << "Wrote " << QDir::toNativeSeparators(output) << Qt::endl;
    return 0;
}
