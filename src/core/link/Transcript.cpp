#include "core/link/Transcript.h"

#include "core/link/LinkState.h"

#include <QRegularExpression>

#include <algorithm>

bool LinkTranscript::Open(const QString& path) {
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    clock.start();
    return true;
}

bool LinkTranscript::Open(FILE* stream) {
    if (!file.open(stream, QIODevice::WriteOnly))
        return false;
    clock.start();
    return true;
}

void LinkTranscript::Record(bool sent, const QString& frame) {
    if (!file.isOpen())
        return;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    file.write(TranscriptLine(seconds, sent, frame).toLatin1() + '\n');
    // Each line reaches the disk at once: the transcript is for links that misbehave.
    file.flush();
}

void LinkTranscript::RecordDevice(const QString& device) {
    if (!file.isOpen())
        return;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    file.write(TranscriptDeviceLine(seconds, device).toLatin1() + '\n');
    file.flush();
}

namespace {

// The access password's parameters (24 "AccessPswd", 42 "password"): their values are passwords
// and installation codes, which no file of the program may hold. Line noise can come before the
// meter's echo, so the value is found wherever it starts; the checksum after the CR is the XOR of
// the password's characters and goes too.
QString WithoutPassword(const QString& frame) {
    static const QRegularExpression password(QStringLiteral("[RS] 0*(?:24|42) ([^\\r]+)"));
    QString masked = frame;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch match = password.match(masked, from);
        if (!match.hasMatch())
            return masked;
        masked.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("********"));
        from = match.capturedStart(1) + 8;
        if (from < masked.size() && masked[from] == u'\r') {
            // The checksum's two characters, whatever they are; a line feed is not one of them.
            for (qsizetype at = from + 1; at < std::min(from + 3, masked.size()) && masked[at] != u'\n'; ++at)
                masked[at] = u'*';
        }
    }
}
} // namespace

namespace {

// Control and non-ASCII bytes as escapes, so one frame stays one line.
QString Escaped(const QString& bytes) {
    QString text;
    for (const QChar c : bytes) {
        const char16_t code = c.unicode();
        if (code == '\r')
            text += QStringLiteral("\\r");
        else if (code == '\n')
            text += QStringLiteral("\\n");
        else if (code == '\\')
            text += QStringLiteral("\\\\");
        else if (code < 0x20 || code >= 0x7F)
            text +=
                QStringLiteral("\\x") + QString::number(code & 0xFF, 16).toUpper().rightJustified(2, u'0');
        else
            text += c;
    }
    return text;
}

} // namespace

QString TranscriptLine(double seconds, bool sent, const QString& frame) {
    return QString::number(seconds, 'f', 3) + (sent ? QStringLiteral(" TX ") : QStringLiteral(" RX ")) +
           Escaped(WithoutPassword(frame));
}

QString TranscriptDeviceLine(double seconds, const QString& device) {
    return QString::number(seconds, 'f', 3) + QStringLiteral(" -- ") + Escaped(device);
}

void RecordSent(LinkState& state, const QString& frame) {
    if (state.transcript)
        state.transcript->Record(true, frame);
}

void RecordDevice(LinkState& state, const QString& device) {
    if (state.transcript)
        state.transcript->RecordDevice(device);
}
