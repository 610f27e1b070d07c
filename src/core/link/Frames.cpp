/*
 * Holds the text rules of the exchange with the meter: a line ended by CR, followed by two
 * checksum digits unless they are switched off. On the way out, TypedValueRefusal judges a value
 * and RequestParameterNumber the whole request. On the way in, AppendReceived gathers characters
 * until a frame is whole; ReplyChecksumOk needs that raw frame, while ReplyAnswersRequest expects
 * the line already cut at its CR. Only AppendReceived touches the link state.
 */
#include "core/link/Frames.h"
#include "core/link/Transcript.h"

#include "core/tables/NumberText.h"

#include <algorithm>

QString ComputeChecksum(const QString& text) {
    unsigned int sum = 0;
    for (const QChar c : text) {
        sum ^= static_cast<unsigned int>(c.unicode()) & 0xFFu;
        // Stopping after the CR lets the same function serve a received frame, whose own checksum
        // digits must not be counted.
        if (c == QLatin1Char('\r'))
            break;
    }
    static const char digits[] = "0123456789ABCDEF";
    // For "R 022" and its CR the XOR is 4F hexadecimal: 52, 20 and 30 give 42, the two 2s cancel
    // out, and 0D makes it 4F.
    const char pair[2] = {digits[(sum / 16) % 16], digits[sum % 16]};
    return QString::fromLatin1(pair, 2);
}

bool ReplyChecksumOk(const QString& frame) {
    if (frame.size() < 5)
        return false;
    return frame.right(2) == ComputeChecksum(frame);
}

QString ThreeDigitNumber(int parameter) {
    // The width only pads; a number of more than three digits is not cut.
    return QStringLiteral("%1").arg(parameter, 3, 10, QLatin1Char('0'));
}

QString ReadRequest(int parameter) {
    return QStringLiteral("R ") + ThreeDigitNumber(parameter) + QLatin1Char('\r');
}

void CutAtCarriageReturn(QString& text) {
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        text.truncate(cr);
}

std::optional<int> RequestParameterNumber(const QString& request) {
    if (request.size() > MaxRequestCharacters)
        return std::nullopt;
    const qsizetype firstSpace = request.indexOf(QLatin1Char(' '));
    if (firstSpace != 1)
        return std::nullopt;
    for (qsizetype i = 0; i < request.size(); ++i) {
        const QChar c = request[i];
        if ((c == QLatin1Char('\r') && i != request.size() - 1) || c == QLatin1Char('\n') ||
            c.unicode() > 0xFF)
            return std::nullopt;
    }
    // End of the number: the second space, or the length of the request (CR included) without one.
    // Positions count from 1.
    const qsizetype secondSpace = request.indexOf(QLatin1Char(' '), firstSpace + 1);
    const qsizetype end = secondSpace >= 0 ? secondSpace + 1 : request.size();
    // An end beyond position 6 means more than three digits.
    if (end > 6)
        return std::nullopt;
    // Takes what lies between the first blank and the end: "R 022" with CR has end 6 and gives
    // "022", "S 57 4" has end 5 and gives "57". Without a second blank the count relies on the
    // closing CR.
    const long long number = RoundHalfEven(ValueOfText(request.mid(2, end - 3)));
    if (number > 800)
        return std::nullopt;
    return static_cast<int>(number);
}

bool IsSingleByteText(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

QString TypedValueRefusal(const QString& typed) {
    if (typed.contains(QLatin1Char('\r')) || typed.contains(QLatin1Char('\n')))
        return QStringLiteral(
            "The value contains a line break, which the meter cannot take. Nothing was sent.");
    // The character itself is not named: the value may be a password.
    if (!IsSingleByteText(typed))
        return QStringLiteral(
            "The value contains a character that cannot be sent to the meter (only the "
            "letters, digits and signs of Western European text can be). Nothing was sent.");
    return {};
}

bool ReplyAnswersRequest(const QString& reply, const QString& request, int parameter) {
    // Empty texts are turned away first because the next test reads the first character of both.
    if (reply.isEmpty() || request.isEmpty() || reply.size() > MaxReplyCharacters)
        return false;
    if (reply[0] != request[0])
        return false;
    if (reply.indexOf(QLatin1Char(' ')) != 1)
        return false;
    const qsizetype secondSpace = reply.indexOf(QLatin1Char(' '), 2);
    const qsizetype position = secondSpace + 1; // counted from 1
    if (secondSpace < 0 || position < 4 || position > 6)
        return false;
    // Compared as numbers, so "R 022 4" and "R 22 4" both answer a request for parameter 22.
    return ValueOfText(reply.mid(2, secondSpace - 2)) == static_cast<double>(parameter);
}

bool AppendReceived(LinkState& state, const QString& characters) {
    state.RxBuffer += characters;
    // The whole buffer is searched, since the CR may have come in an earlier piece than the
    // checksum.
    const qsizetype cr = state.RxBuffer.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return false;
    // With the checksum, the frame ends two characters after its CR.
    if (!state.ChecksumDisabled && state.RxBuffer.size() < cr + 3)
        return false;
    state.RxFrame = state.RxBuffer;
    // Set once RxFrame is filled, and not cleared here, so whoever waits for a frame has to reset
    // it beforehand.
    state.ReplyComplete = true;
    if (state.transcript)
        state.transcript->Record(false, state.RxFrame);
    state.RxBuffer.clear();
    return true;
}
