/*
 * Stands in for dialog boxes on a command line and reads passwords. Messages go to standard error
 * and get a fixed answer, and the one masked input gets the stored password. The two free
 * functions read a password from the terminal or from standard input, and return nothing when no
 * input could be had.
 */
#include "cli/TerminalPrompts.h"

#include <cstdio>
#include <fcntl.h>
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
    // The pair goes first; replacing single carriage returns first would turn each "\r\n" into two
    // line ends.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "norix-cli: %s\n", shown.toLocal8Bit().constData());
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nobody is asked, so a question is answered with the choice that declines.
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

std::optional<QString> ReadPasswordFromTerminal(const QString& prompt) {
    // The controlling terminal is opened directly, so the prompt works even when standard input
    // and output are redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    const QByteArray promptBytes = prompt.toLocal8Bit();
    if (::write(tty, promptBytes.constData(), static_cast<size_t>(promptBytes.size())) < 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    // Echo off hides the typing; line mode keeps the terminal's own erase keys working. TCSAFLUSH
    // also drops anything typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    std::string line;
    char c = 0;
    bool ended = false;
    while (true) {
        const ssize_t n = ::read(tty, &c, 1);
        // End of input or an error leaves ended false: the terminal is restored first, then the
        // partial line is dropped.
        if (n <= 0)
            break;
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line += c;
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    if (::write(tty, "\n", 1) < 0) {
        // The line end is only cosmetic.
    }
    ::close(tty);
    if (!ended)
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

std::optional<QString> ReadPasswordFromStdin() {
    std::string line;
    int c = 0;
    // Tells an empty line, which is an empty password, from input that ended before its first
    // character.
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!any)
        return std::nullopt;
    // Input with Windows line ends, "abc\r\n", gives "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}
