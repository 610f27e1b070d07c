// A Norix meter on a pseudo-terminal: parameter store, protocol, fault injection, transcript.
// Runs its own thread, so it answers whatever the client's thread is doing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace emu {

struct Faults {
    double dropRate = 0.0;         // share of requests left unanswered
    double corruptRate = 0.0;      // share of replies sent with a wrong checksum
    double splitRate = 0.0;        // share of replies written in two pieces with a pause between
    double junkRate = 0.0;         // share of replies preceded by junk bytes
    int delayMs = 0;               // every reply waits this long before it is written
    bool silent = false;           // answer nothing at all
    std::set<int> nanParameters;   // replies for these carry the value "NaN"
    std::set<int> mutedParameters; // requests for these are left unanswered (and not carried out)
    std::set<int> junkParameters;  // replies for these are always preceded by junk bytes
    std::set<int> keptParameters;  // sets of these are answered but change nothing (a value refused)
    int splitPauseMs = 10;         // the pause inside a split reply
};

struct Options {
    bool checksumless = false;  // replies without the two checksum characters
    int baud = 0;               // 0: no pacing; otherwise write at this rate (10 bits a byte)
    std::uint32_t seed = 12345; // for the noise and the fault draws
    int calSeconds = 180;       // length of the CAL countdown (parameter 268)
    std::map<std::string, int> passwords{{"1234", 2}}; // access password -> access level
    // The meter's own clock for its live values (total, elapsed time, CAL countdown); empty: the steady
    // clock. Tests hand in a scripted one. Reply timing always follows the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

struct TranscriptEntry {
    enum class Direction { Received, Sent };
    Direction direction;
    std::string bytes; // raw, as on the wire
    std::chrono::steady_clock::time_point when;
};

class MeterEmulator {
public:
    explicit MeterEmulator(Options options = {});
    ~MeterEmulator();
    MeterEmulator(const MeterEmulator&) = delete;
    MeterEmulator& operator=(const MeterEmulator&) = delete;

    // Opens a pty pair and starts serving on it. False with a reason when the pty cannot be made.
    bool start(std::string* error = nullptr);
    // Serves on an existing device (a real serial port) instead of a pty.
    bool startOnDevice(const std::string& device, std::string* error = nullptr);
    void stop();

    std::string devicePath() const; // the slave side, e.g. /dev/pts/7; empty while unplugged
    // A stable symlink to the slave side, removed by unplug() and stop(), made again by replug(). Made before
    // start(), it is pointed at the device once there is one.
    bool makeLink(const std::string& linkPath);

    void unplug(); // the device goes away: the pty is closed, the link removed
    bool replug(); // a new pty, the link points at it again

    // Parameter store (values are the value texts of replies).
    void setValue(int parameter, const std::string& value);
    std::string value(int parameter) const;
    // Setting a live value (flow, temperature, total, status, CAL countdown, ...) pins it to that text;
    // this lets it move again.
    void resumeLive(int parameter);

    void setFaults(const Faults& faults);
    void setChecksumless(bool on);
    void setPassword(const std::string& password, int level);
    // The length of the CAL countdown ("S 57 173" starts it).
    void setCalSeconds(int seconds);

    std::vector<TranscriptEntry> transcript() const;
    // The request lines received, without CR and checksum, oldest first.
    std::vector<std::string> requests() const;
    void clearTranscript();
    // Appends every frame to this file as it passes (empty: none), one line each: seconds since the
    // emulator was made, RX (request received) or TX (reply sent), the bytes with CR shown as \r.
    void setTranscriptFile(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The checksum of the protocol: XOR of every character up to and including the first CR,
// as two uppercase hexadecimal digits.
std::string Checksum(const std::string& text);

} // namespace emu
