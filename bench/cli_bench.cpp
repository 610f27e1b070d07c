// norix-cli as a script runs it, against the meter emulator over a pty, each measure set beside what
// it cannot go below:
// - read: one parameter from process start to exit, against the link's own exchanges (the same
//   requests made by a program that is already running): the difference is the start-up;
// - stored port: the same read without --port, from the port the windows stored, against the read
//   with --port: the probe of the stored port ends at the meter's answer;
// - config recall: a whole file replayed, against the waits the recall must keep between its
//   requests (two settle waits, the read-back wait and the line pause, for each line);
// - wrong file: the recall's check of a 10 MB file that is no configuration file, against the
//   check of the saved file: its time and the process's peak memory;
// - log: a run at 1 s with the logger's six parameters to a workbook with its periodic saves: the
//   processor time of the process against the wall time, and how late each sample came against
//   the one-second grid of the first sample (a save that held the program up shows here).
//
// cli_bench [--log-seconds N] [--reads N] [--cli PATH]
// (defaults: a ten-minute log, 20 reads, the norix-cli of this build)
#include "core/configuration/ConfigFile.h"
#include "core/link/MeterLink.h"

#include "BenchRig.h"
#include "MeterEmulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The bench's own installation values; the meter knows the two passwords.
const QString UserPassword = QStringLiteral("8642");
const QString SaveRestoreCode = QStringLiteral("5173");

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// norix-cli installed as a package lays it out: bin/norix-cli beside ../etc/norixview, with a
// settings folder and a home of its own.
class Installation {
public:
    bool Make(const QString& program) {
        if (!folder.isValid() || !QDir().mkpath(Path("bin")) || !QDir().mkpath(Path("etc/norixview")) ||
            !QDir().mkpath(Path("home")) || !QFile::copy(program, Path("bin/norix-cli")))
            return false;
        QFile::setPermissions(Path("bin/norix-cli"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile conf(Path("etc/norixview/installation.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(
            QStringLiteral("ServiceCode = 6029\nFactoryPassword = 7714\nSaveRestoreCode = %1\n"
                           "Level1Code = 2285\nTemplatePassword = bnch1\nCertificatePassword = bnch2\n")
                .arg(SaveRestoreCode)
                .toUtf8());
        conf.close();
        return conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString Path(const QString& name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
};

struct ChildRun {
    bool started = false;
    int exitCode = -1;
    double wall = 0;                               // seconds from the spawn to the reaped exit
    std::chrono::steady_clock::time_point spawned; // the emulator's transcript uses the same clock
    std::chrono::steady_clock::time_point reaped;
    double cpu = 0; // user and system time of the process and its threads
    long maxRssKb = 0;
    std::string out;
};

// Runs norix-cli with `input` on its standard input. Its output goes through a pipe, or a pty when
// `terminal` is set (then it shows its progress lines); `seen` gets each piece of output as it
// arrives, with the seconds since the spawn.
ChildRun RunCli(const Installation& installation, const std::vector<std::string>& arguments,
                const std::string& input, bool terminal = false,
                const std::function<void(double, const std::string&)>& seen = {}) {
    ChildRun run;
    int inPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return run;
    int outRead = -1;
    int outWrite = -1;
    if (terminal) {
        if (openpty(&outRead, &outWrite, nullptr, nullptr, nullptr) != 0)
            return run;
        fcntl(outRead, F_SETFD, FD_CLOEXEC);
        fcntl(outWrite, F_SETFD, FD_CLOEXEC);
    } else {
        int outPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0)
            return run;
        outRead = outPipe[0];
        outWrite = outPipe[1];
    }

    const std::string program = installation.Path(QStringLiteral("bin/norix-cli")).toStdString();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // No display: the command line must not need one.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "XDG_CONFIG_HOME" && name != "HOME")
            variables.push_back(variable);
    }
    variables.push_back("XDG_CONFIG_HOME=" + installation.Path(QStringLiteral("config")).toStdString());
    variables.push_back("HOME=" + installation.Path(QStringLiteral("home")).toStdString());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
    QElapsedTimer clock;
    clock.start();
    run.spawned = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outWrite);
    if (spawned != 0) {
        ::close(inPipe[1]);
        ::close(outRead);
        std::fprintf(stderr, "norix-cli: %s\n", std::strerror(spawned));
        return run;
    }
    run.started = true;
    if (!input.empty() && ::write(inPipe[1], input.data(), input.size()) < 0)
        std::perror("password");
    ::close(inPipe[1]);

    // Until the output ends (a pty reports EIO once the process has gone).
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(outRead, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::string piece(buffer, static_cast<size_t>(n));
        run.out += piece;
        if (seen)
            seen(static_cast<double>(clock.nsecsElapsed()) / 1e9, piece);
    }
    ::close(outRead);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.reaped = std::chrono::steady_clock::now();
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.maxRssKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The median time of one exchange of the link in a running program, on the same meter; 0 when an
// exchange failed.
double TransactSeconds(const std::string& device, int exchanges) {
    BenchApp bench(QString::fromStdString(device));
    AppState& app = bench.App();
    if (!app.MainPort().Open())
        return 0;
    std::vector<double> times;
    for (int i = 0; i < exchanges + 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        QString reply;
        if (!app.Link().Transact(QStringLiteral("R 000\r"), reply))
            return 0;
        if (i >= 10) // the first few wake a cold meter
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    app.MainPort().Close();
    return Median(times);
}

const char* Option(int argc, char* argv[], const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

int Argument(int argc, char* argv[], const char* name, int fallback) {
    const char* value = Option(argc, argv, name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int logSeconds = Argument(argc, argv, "--log-seconds", 600);
    const int reads = Argument(argc, argv, "--reads", 20);

    const char* program = Option(argc, argv, "--cli");
    Installation installation;
    if (!installation.Make(program ? QString::fromLocal8Bit(program) : QStringLiteral(NORIX_CLI_PATH))) {
        std::fprintf(stderr, "cannot lay out norix-cli in a temporary folder\n");
        return 1;
    }
    emu::Options options;
    options.passwords = {{UserPassword.toStdString(), 2}, {SaveRestoreCode.toStdString(), 2}};
    emu::MeterEmulator meter(options);
    std::string error;
    if (!meter.start(&error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    const std::string device = meter.devicePath();
    bool failed = false;

    // ---- read ----
    const double transact = TransactSeconds(device, 200);
    if (transact <= 0) {
        std::fprintf(stderr, "the link got no reply from the meter on %s\n", device.c_str());
        return 1;
    }
    std::vector<double> walls;
    std::vector<double> startUps;
    std::vector<double> beforeFirst;
    std::vector<double> afterLast;
    size_t requests = 0;
    const auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
    for (int i = 0; i < reads; ++i) {
        meter.clearTranscript();
        const ChildRun run = RunCli(installation, {"read", "0", "--port", device}, {});
        if (run.exitCode != 0) {
            std::fprintf(stderr, "read: exit %d: %s\n", run.exitCode, run.out.c_str());
            return 1;
        }
        const std::vector<emu::TranscriptEntry> frames = meter.transcript();
        requests = meter.requests().size();
        walls.push_back(run.wall);
        startUps.push_back(run.wall - static_cast<double>(requests) * transact);
        if (!frames.empty()) {
            beforeFirst.push_back(seconds(frames.front().when - run.spawned));
            afterLast.push_back(seconds(run.reaped - frames.back().when));
        }
    }
    const double startUp = Median(startUps);
    std::printf("read:    %.1f ms from start to exit (median of %d), %zu requests of %.2f ms each in a "
                "running program: ratio %.1f, start-up %.1f ms (goal: below 30 ms); %.1f ms to the first "
                "request, %.1f ms from the last reply to the exit\n",
                1000 * Median(walls), reads, requests, 1000 * transact, Median(walls) / transact,
                1000 * startUp, 1000 * Median(beforeFirst), 1000 * Median(afterLast));
    failed |= startUp >= 0.030;

    // ---- stored port ----
    {
        QDir().mkpath(installation.Path(QStringLiteral("config/NorixView")));
        QFile ini(installation.Path(QStringLiteral("config/NorixView/NorixView.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the settings file\n");
            return 1;
        }
        ini.write("[Comm%20Settings]\nUSBPort=7\n[Port%20Devices]\nCOM7=" +
                  QByteArray::fromStdString(device) + "\n");
        ini.close();
        std::vector<double> storedWalls;
        for (int i = 0; i < reads; ++i) {
            const ChildRun run = RunCli(installation, {"read", "0"}, {});
            if (run.exitCode != 0) {
                std::fprintf(stderr, "read from the stored port: exit %d: %s\n", run.exitCode,
                             run.out.c_str());
                return 1;
            }
            storedWalls.push_back(run.wall);
        }
        ini.remove();
        const double probe = Median(storedWalls) - Median(walls);
        std::printf("stored:  %.1f ms from start to exit with the stored port against %.1f ms with --port: "
                    "%.1f ms for the probe (goal: below 50 ms)\n",
                    1000 * Median(storedWalls), 1000 * Median(walls), 1000 * probe);
        failed |= probe >= 0.050;
    }

    // ---- config recall ----
    const QString configPath = installation.Path(QStringLiteral("home/config.txt"));
    const std::string password = SaveRestoreCode.toStdString() + "\n";
    const ChildRun save =
        RunCli(installation,
               {"config", "save", configPath.toStdString(), "--port", device, "--password-stdin"}, password);
    if (save.exitCode != 0) {
        std::fprintf(stderr, "config save: exit %d: %s\n", save.exitCode, save.out.c_str());
        return 1;
    }
    int lines = 0;
    {
        ConfigFileReader file;
        QString line;
        if (file.Open(configPath))
            while (file.NextLine(line))
                ++lines;
    }
    const int perLineMs = 2 * MeterLink::SettleWaitMs + ConfigReadBackDelayMs + ConfigLinePauseMs;
    const double floor = lines * perLineMs / 1000.0;
    const ChildRun recall = RunCli(
        installation, {"config", "recall", configPath.toStdString(), "--port", device, "--password-stdin"},
        password);
    if (recall.exitCode != 0) {
        std::fprintf(stderr, "config recall: exit %d: %s\n", recall.exitCode, recall.out.c_str());
        return 1;
    }
    std::printf("recall:  %d lines in %.2f s against the %.2f s of waits (%d ms a line): ratio %.3f "
                "(goal: at most 1.05)\n",
                lines, recall.wall, floor, perLineMs, recall.wall / floor);
    failed |= recall.wall > 1.05 * floor;

    // ---- wrong file ----
    {
        const QString wrongPath = installation.Path(QStringLiteral("home/wrong.txt"));
        QFile wrong(wrongPath);
        if (!wrong.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the wrong file\n");
            return 1;
        }
        const QByteArray line("2026-12-14 23:05:01,49.874,21.5,12351.2\r\n");
        for (qint64 written = 0; written < 10 * 1024 * 1024; written += line.size())
            wrong.write(line);
        wrong.close();
        const ChildRun small =
            RunCli(installation, {"config", "recall", "--check", configPath.toStdString()}, {});
        const ChildRun large =
            RunCli(installation, {"config", "recall", "--check", wrongPath.toStdString()}, {});
        if (small.exitCode != 0 || large.exitCode != 1) {
            std::fprintf(stderr, "config recall --check: exit %d and %d: %s\n", small.exitCode,
                         large.exitCode, large.out.c_str());
            return 1;
        }
        std::printf(
            "wrong:   a 10 MB file refused in %.1f ms at %ld KB against %.1f ms at %ld KB for the saved "
            "file (goal: within 1 s and 4 MB of it)\n",
            1000 * large.wall, large.maxRssKb, 1000 * small.wall, small.maxRssKb);
        failed |= large.wall > 1.0 || large.maxRssKb - small.maxRssKb > 4096;
    }

    // ---- log ----
    // The progress line is printed as each sample is taken: "samples N " marks sample N. Each line
    // begins with a CR and is written at once, so it is read whole as it arrives.
    std::vector<double> sampleTimes;
    std::string pending;
    const QRegularExpression samplesShown(QStringLiteral("samples (\\d+) "));
    const auto seen = [&](double when, const std::string& piece) {
        pending += piece;
        QRegularExpressionMatchIterator matches =
            samplesShown.globalMatch(QString::fromLatin1(pending.c_str()));
        while (matches.hasNext()) {
            const auto count = matches.next().captured(1).toULongLong();
            while (sampleTimes.size() < count)
                sampleTimes.push_back(when);
        }
        // A line cut between two reads is matched again with its end.
        pending.erase(0, pending.rfind('\r') == std::string::npos ? 0 : pending.rfind('\r'));
    };
    const std::string logPath = installation.Path(QStringLiteral("home/log.xlsx")).toStdString();
    std::fprintf(stderr, "log: %d s at 1 s with six parameters...\n", logSeconds);
    const ChildRun log = RunCli(installation,
                                {"log", "--out", logPath, "--every", "1", "--for", std::to_string(logSeconds),
                                 "--port", device, "--password-stdin"},
                                UserPassword.toStdString() + "\n", true, seen);
    if (log.exitCode != 0 || sampleTimes.size() < 2) {
        std::fprintf(stderr, "log: exit %d, %zu samples seen\n", log.exitCode, sampleTimes.size());
        return 1;
    }
    std::vector<double> lateness;
    for (size_t k = 0; k < sampleTimes.size(); ++k)
        lateness.push_back(sampleTimes[k] - sampleTimes.front() - static_cast<double>(k));
    // The grid may sit a little after the first sample: lateness counts from the earliest.
    const double earliest = *std::min_element(lateness.begin(), lateness.end());
    for (double& late : lateness)
        late -= earliest;
    const double latest = *std::max_element(lateness.begin(), lateness.end());
    const double share = log.cpu / log.wall;
    std::printf("log:     %zu samples in %.1f s with saves every 30 s: processor %.2f s, %.3f %% of the wall "
                "time (goal: below 1 %%); samples late by a median %.1f ms, at most %.1f ms (goal: at most "
                "50 ms)\n",
                sampleTimes.size(), log.wall, log.cpu, 100 * share, 1000 * Median(lateness), 1000 * latest);
    failed |= share >= 0.01 || latest > 0.050;

    meter.stop();
    return failed ? 2 : 0;
}
