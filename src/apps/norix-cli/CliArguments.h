// The command line of norix-cli: global options, one command and its options. Pure, so it tests
// without a meter.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Exit codes, documented in --help.
enum CliExit : int {
    ExitDone = 0,
    ExitRefused = 1, // the meter or a procedure said no
    ExitUsage = 2,   // wrong usage
    ExitNoMeter = 3, // no port or no meter
};

// The longest --every or --for taken, in seconds (about 115 days).
inline constexpr qint64 MaxDurationSeconds = 10'000'000;
// The longest reply wait --timeout takes, in milliseconds.
inline constexpr int MaxTimeoutMs = 60'000;

struct CliArguments {
    QString command; // "ports", "read", "show", "params", "watch", "log", "config", "set", "cal",
                     // "reset-total", "simulate", "kfactor", "bus", "help"; empty with --help/--version
    QString
        subcommand; // config: save|recall|diff; kfactor: show|save|load; bus: show|set; simulate: stop|show
    QStringList operands;

    // Global options.
    QString port; // a COM number or a device path
    bool noChecksum = false;
    QString transcript;
    bool json = false;
    bool passwordStdin = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool quiet = false;
    std::optional<int> timeoutMs; // --timeout: 1 to MaxTimeoutMs

    // Command options.
    bool noProbe = false;
    bool raw = false;
    bool csv = false;
    bool force = false;
    bool check = false;
    bool certificate = false;
    // --every and --for in milliseconds: 1 ms to MaxDurationSeconds.
    std::optional<qint64> everyMs;
    std::optional<qint64> forMs;
    std::optional<qint64> count; // watch --count
    QString out;
    QStringList params;
    QString tag;
    QString performedBy;
    QString comment;
    bool yes = false;
    std::optional<QString> flow;        // simulate: the simulated flow, as typed
    std::optional<QString> temperature; // simulate: the simulated temperature, as typed

    QString error; // set for wrong usage: what was wrong
};

CliArguments ParseCliArguments(const QStringList& arguments);

// A number of seconds as whole milliseconds, above 0 and at most MaxDurationSeconds; nothing for
// any other text.
std::optional<qint64> DurationMilliseconds(const QString& text);

// Typed texts go to the meter or into its records: a CR or LF would start a second request, and the
// meter's frames carry single bytes only.
bool TypedTextAcceptable(const QString& text);

// What --port names: a COM number as given ("3", "COM3"), any other text as a device path, made
// absolute; a bare device name ("ttyUSB0") is the device of that name under /dev.
QString PortOptionText(const QString& text);
