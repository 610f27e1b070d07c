/*
 * Plays the device behind a pseudo-terminal. A notifier on the master end wakes OnReadable, which
 * records the bytes, cuts them into requests and writes back what the responder returns. This
 * needs the thread's event loop, so a client that blocks the thread without handling events gets
 * no answer.
 */
#include "support/PtyPeer.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

PtyPeer::PtyPeer() = default;

PtyPeer::~PtyPeer() {
    Close();
}

bool PtyPeer::Open() {
    masterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd < 0 || grantpt(masterFd) != 0 || unlockpt(masterFd) != 0)
        return false;
    slavePath = QString::fromLocal8Bit(ptsname(masterFd));
    slaveFd = ::open(ptsname(masterFd), O_RDWR | O_NOCTTY);
    if (slaveFd < 0)
        return false;
    termios raw{};
    tcgetattr(slaveFd, &raw);
    // Raw mode turns off echo and the translation of CR to newline, which the framing in
    // OnReadable relies on.
    cfmakeraw(&raw);
    tcsetattr(slaveFd, TCSANOW, &raw);
    // Non-blocking reads let OnReadable drain the master until read fails, instead of hanging
    // there.
    fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    notifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &PtyPeer::OnReadable);
    return true;
}

void PtyPeer::Close() {
    // The notifier goes before the descriptor it watches is closed. Close can be called
    // repeatedly, since everything is reset.
    delete notifier;
    notifier = nullptr;
    if (slaveFd >= 0)
        ::close(slaveFd);
    if (masterFd >= 0)
        ::close(masterFd);
    slaveFd = masterFd = -1;
}

void PtyPeer::OnReadable() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<int>(n));
        pending.append(buffer, static_cast<int>(n));
    }
    // A request ends at its CR, followed by two hex digits when it carries a checksum.
    for (;;) {
        const qsizetype cr = pending.indexOf('\r');
        if (cr < 0)
            return;
        qsizetype end = cr + 1;
        auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        // For example, "R1\r4" waits for the second digit, and "R1\r4F" is then taken as one
        // request of five bytes.
        if (pending.size() > cr + 1 && isHex(pending[cr + 1])) {
            if (pending.size() < cr + 3)
                return;
            end = cr + 3;
        }
        const QByteArray request = pending.left(end);
        pending.remove(0, end);
        // With no responder, or an empty answer, the request is consumed and the client hears
        // nothing.
        if (responder) {
            const QByteArray answer = responder(request);
            if (!answer.isEmpty() &&
                ::write(masterFd, answer.constData(), static_cast<size_t>(answer.size())) < 0)
                return;
        }
    }
}
