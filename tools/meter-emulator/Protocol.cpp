/*
 * Turns received bytes into request frames, frame lines into requests and answers into reply text.
 * Bytes go in through `feed`; `take` cuts finished frames out of the buffer and judges them with
 * the same `Checksum` that `FormatReply` appends, and a frame's `line` has the form `ParseRequest`
 * expects. The reader's state is the unread bytes plus the moment a CR was first found waiting for
 * its checksum, so a caller has to call `take` again once `deadline` has passed, even if no byte
 * arrived.
 */
#include "Protocol.h"

#include "MeterEmulator.h"

#include <algorithm>
#include <charconv>

namespace emu {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr int HighestParameter = 800;
constexpr std::size_t LongestLine = 128; // far beyond any request; anything longer is line noise

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// XOR of the bytes up to and including the first CR; later bytes don't count. "R 1" + CR is
// 52^20^31^0D = 4E in hex, sent as "4E".
std::string Checksum(const std::string& text) {
    unsigned char sum = 0;
    for (char c : text) {
        sum ^= static_cast<unsigned char>(c);
        if (c == '\r')
            break;
    }
    return {HexDigits[sum >> 4], HexDigits[sum & 0x0F]};
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::optional<Request> ParseRequest(std::string_view line) {
    if (line.size() < 3 || (line[0] != 'R' && line[0] != 'S') || line[1] != ' ')
        return std::nullopt;
    std::size_t end = 2;
    while (end < line.size() && IsDigit(line[end]))
        ++end;
    // Six digits at most keep the number within an int, so the conversion below needs no error
    // check. "R 000105" is parameter 105.
    if (end == 2 || end - 2 > 6)
        return std::nullopt;
    int number = 0;
    std::from_chars(line.data() + 2, line.data() + end, number);
    if (number > HighestParameter)
        return std::nullopt;
    if (end < line.size() && line[end] != ' ')
        return std::nullopt;

    Request request;
    request.letter = line[0];
    request.number = number;
    if (request.letter == 'S') {
        // "S 5" is refused, but "S 5 " is a set to an empty value.
        if (end >= line.size())
            return std::nullopt; // a set without its value
        request.value = std::string(line.substr(end + 1));
    }
    return request;
}

std::string FormatReply(char letter, int number, const std::string& value, bool withChecksum) {
    std::string reply;
    reply += letter;
    reply += ' ';
    reply += std::to_string(number);
    reply += ' ';
    reply += value;
    reply += '\r';
    // The CR must already be in `reply`, because the checksum covers it.
    if (withChecksum)
        reply += Checksum(reply);
    return reply;
}

std::optional<double> LeadingNumber(std::string_view text, std::string* matched) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += text[i];
    }
    if (!digits)
        return std::nullopt;
    // An exponent counts only with a digit after it: "1.5D3" matches as "1.5E3", while "12E"
    // matches as "12".
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "E";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        std::size_t firstDigit = j;
        while (j < text.size() && IsDigit(text[j]))
            exponent += text[j++];
        if (j > firstDigit)
            number += exponent;
    }
    std::string parsable = number;
    // `std::from_chars` accepts a minus sign but no plus.
    if (!parsable.empty() && parsable[0] == '+')
        parsable.erase(0, 1);
    double value = 0.0;
    auto result = std::from_chars(parsable.data(), parsable.data() + parsable.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    if (matched)
        *matched = number;
    return value;
}

std::string FixedText(double value, int decimals) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    std::string text(buffer, result.ptr);
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1); // no "-0.00"
    return text;
}

std::string PrintableBytes(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        auto code = static_cast<unsigned char>(c);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\\') {
            text += "\\\\";
        } else if (code < 0x20 || code >= 0x7F) {
            // `code` is unsigned, so bytes from 0x80 up still give an index of 0 to 15.
            text += "\\x";
            text += HexDigits[code >> 4];
            text += HexDigits[code & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

void FrameReader::feed(std::string_view bytes) {
    buffer.append(bytes);
}

void FrameReader::clear() {
    buffer.clear();
    crSeen.reset();
}

std::optional<FrameReader::Clock::time_point> FrameReader::deadline() const {
    if (!crSeen)
        return std::nullopt;
    return *crSeen + ChecksumGrace;
}

std::vector<FrameReader::Frame> FrameReader::take(Clock::time_point now) {
    std::vector<Frame> frames;
    for (;;) {
        // Line noise, stray line feeds and left-over checksum characters come before a request.
        auto start = buffer.find_first_of("RS");
        // Without an R or S `start` is npos, and the minimum then empties the buffer.
        buffer.erase(0, std::min(start, buffer.size()));
        auto cr = buffer.find('\r');
        if (cr == std::string::npos) {
            if (buffer.size() > LongestLine)
                buffer.clear();
            crSeen.reset();
            break;
        }
        std::size_t after = buffer.size() - cr - 1;
        std::size_t length = cr + 1;
        Check check = Check::Absent;
        // Both digits are here, so the frame is decided without waiting. Lower case is raised
        // first, as `Checksum` writes capitals.
        if (after >= 2 && IsHexDigit(buffer[cr + 1]) && IsHexDigit(buffer[cr + 2])) {
            length = cr + 3;
            std::string sent = buffer.substr(cr + 1, 2);
            std::transform(sent.begin(), sent.end(), sent.begin(),
                           [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
            check = sent == Checksum(buffer.substr(0, cr + 1)) ? Check::Good : Check::Bad;
        } else if (after >= 1 && IsHexDigit(buffer[cr + 1]) &&
                   (after >= 2 || (crSeen && now >= *deadline()))) {
            length = cr + 2; // half a checksum is a broken one
            // The wait runs from the first `take` that saw this CR; a single digit arriving later
            // doesn't restart it. A byte that can't be a checksum skips this branch and ends the
            // frame at once as Absent.
            check = Check::Bad;
        } else if (after == 0 || (after == 1 && IsHexDigit(buffer[cr + 1]))) {
            if (!crSeen)
                crSeen = now;
            if (now < *deadline())
                break;
        }
        // The next frame in the buffer needs a grace time of its own.
        crSeen.reset();
        frames.push_back({buffer.substr(0, length), buffer.substr(0, cr), check});
        buffer.erase(0, length);
    }
    return frames;
}

} // namespace emu
