// The meter's side of the text protocol: request parsing, reply framing, frame assembly.
// Pure code without I/O, so the serving thread only moves bytes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

struct Request {
    char letter = 'R'; // 'R' read, 'S' set
    int number = 0;    // 0..800
    std::string value; // set requests only
};

// "R nnn" or "S nnn value" (the line without CR and checksum). Leading zeros are allowed; a read may
// carry trailing text (the program sends "R 105 "), which the meter ignores. Nothing for anything else,
// numbers above 800 included.
std::optional<Request> ParseRequest(std::string_view line);

// "R 22 0" + CR, followed by the checksum unless the link runs without one.
std::string FormatReply(char letter, int number, const std::string& value, bool withChecksum);

bool IsHexDigit(char c);

// The number at the start of a text as the program reads it: leading blanks skipped, optional sign,
// digits with at most one point, optional exponent (E or D). `text` receives the matched characters.
std::optional<double> LeadingNumber(std::string_view text, std::string* matched = nullptr);

// Fixed-point text independent of the C locale ("50.123").
std::string FixedText(double value, int decimals);

// Bytes shown on one line: CR as \r, LF as \n, other control bytes as \xNN.
std::string PrintableBytes(std::string_view bytes);

// Splits received bytes into request frames. A frame ends at its CR; the two characters after the CR
// are its checksum when they are hexadecimal digits (requests begin with R or S, never with one).
// When nothing has followed the CR yet, the reader waits a short grace time for a checksum.
class FrameReader {
public:
    using Clock = std::chrono::steady_clock;
    enum class Check { Absent, Good, Bad };
    struct Frame {
        std::string raw;  // as received, CR and checksum included
        std::string line; // without CR and checksum
        Check check = Check::Absent;
    };

    static constexpr std::chrono::milliseconds ChecksumGrace{15};

    void feed(std::string_view bytes);
    // Frames complete at `now`, oldest first.
    std::vector<Frame> take(Clock::time_point now);
    // When a frame waiting for its checksum must be decided.
    std::optional<Clock::time_point> deadline() const;
    void clear();

private:
    std::string buffer;
    std::optional<Clock::time_point> crSeen;
};

} // namespace emu
