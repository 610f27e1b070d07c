#include "apps/norix-cli/TerminalPrompts.h"

#include "apps/norix-cli/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

QString TerminalPrompts::InputBox(const QString& prompt, const QString& title, const QString& preset,
                                  bool masked) {
    Q_UNUSED(prompt)
    Q_UNUSED(title)
    Q_UNUSED(preset)
    // The password is asked once, before the first request: a second ask is a refusal.
    if (!masked)
        return {};
    const QString answer = password;
    password.clear();
    return answer;
}

MsgAnswer TerminalPrompts::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                                  const QString& detail) {
    Q_UNUSED(icon)
    Q_UNUSED(title)
    ++messagesShown;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "norix-cli: %s\n", shown.toLocal8Bit().constData());
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    std::fflush(stderr);
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    }
    return MsgAnswer::Ok;
}

std::optional<QString> ReadPasswordFromTerminal(const QString& prompt, bool echo) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    if (!echo)
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    // The terminal gets its echo back on every way out of here, a stop signal included.
    struct EchoRestored {
        int tty;
        const termios& saved;
        ~EchoRestored() {
            ::tcsetattr(tty, TCSAFLUSH, &saved);
            // The line end is only cosmetic.
            [[maybe_unused]] const ssize_t written = ::write(tty, "\n", 1);
            ::close(tty);
        }
    } restored{tty, saved};
    // The mode is set before the prompt shows: a flush after it would throw away an answer typed
    // as soon as the prompt appeared.
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    const QByteArray promptBytes = prompt.toLocal8Bit();
    if (::write(tty, promptBytes.constData(), static_cast<size_t>(promptBytes.size())) < 0)
        return std::nullopt;
    // A read would be restarted after the stop signal's handler; the wait for input is not. The
    // stop signals are let in only during that wait, so none slips in between check and wait.
    sigset_t stops;
    sigset_t unblocked;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    ::sigprocmask(SIG_BLOCK, &stops, &unblocked);
    std::string line;
    char c = 0;
    bool ended = false;
    while (!StopSignals::AnyReceived()) {
        pollfd input{tty, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &unblocked) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t n = ::read(tty, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line += c;
    }
    ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    if (!ended)
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

std::optional<QString> ReadPasswordFromStdin() {
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}
