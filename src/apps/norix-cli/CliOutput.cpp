/*
 * Formats values for output and keeps one progress line on standard error. Two flags at file scope
 * link the progress functions: one allows progress and notes, the other records that a line is on
 * screen, so that it is erased once and only if it was drawn. Notes and meter messages erase that
 * line before they are written.
 */
#include "apps/norix-cli/CliOutput.h"

#include "apps/norix-cli/CliSession.h"
#include "core/link/ReplyText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

QString IsoTimeText(const QDateTime& time) {
    // Qt writes a local time without its offset in ISO format; a time with a fixed offset gets it,
    // such as "+02:00".
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    QString text = withOffset.toString(Qt::ISODateWithMs);
    // UTC itself is written with its offset too, as every other line is.
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}

QString JsonText(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A QJsonDocument holds only an object or an array, so a plain value is wrapped in an array
    // and the brackets are cut off: 1.5 becomes [1.5], then 1.5 again.
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

QString ReplyValue(const QString& reply) {
    return ReplyValueFromSecondSpace(reply).mid(1);
}

QString Printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Control characters could make a terminal act on them, so ESC is shown as \x1B. Line
        // feeds and tabs stay.
        const bool control = (code < 0x20 && code != u'\n' && code != u'\t') || (code >= 0x7F && code < 0xA0);
        if (control)
            shown += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

namespace {

bool progressAllowed = true;
bool progressOnScreen = false;

bool ProgressTerminal() {
    return progressAllowed && ::isatty(STDERR_FILENO) == 1;
}

int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

void SetProgressShown(bool shown) {
    progressAllowed = shown;
}

QString ProgressText(const QString& text, int columns) {
    // One column stays free: a line that fills the last column wraps on some terminals.
    const int room = std::max(columns - 1, 0);
    QString line = Printable(text);
    // ClearProgress erases a single line, so the text must not span two.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.size() > room ? line.left(room) : line;
}

void ShowProgress(const QString& text) {
    if (!ProgressTerminal())
        return;
    std::fprintf(stderr, "\r\033[K%s", ProgressText(text, TerminalColumns()).toUtf8().constData());
    std::fflush(stderr);
    progressOnScreen = true;
}

void ClearProgress() {
    if (!progressOnScreen)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressOnScreen = false;
}

void PrintNote(const QString& text) {
    if (!progressAllowed)
        return;
    ClearProgress();
    PrintError(text);
}

// Unlike PrintNote, this ignores progressAllowed, so it is written even when notes are off.
void PrintMeterAnswering(bool answering) {
    ClearProgress();
    PrintError(answering ? QStringLiteral("the meter answers again")
                         : QStringLiteral("the meter stopped answering"));
}
