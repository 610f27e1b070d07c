// The meter itself: its parameter store, the live values that move with time, the control commands,
// the access password and the status word. No I/O; time comes in with every call.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace emu {

// Small, fast and the same on every platform, so a seed gives the same run everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    double uniform(); // [0, 1)
    double between(double low, double high) { return low + (high - low) * uniform(); }
    bool chance(double rate) { return rate > 0.0 && uniform() < rate; }

private:
    std::uint64_t state;
};

class MeterModel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int ParameterCount = 801;

    MeterModel(std::uint32_t seed, int calSeconds, std::map<std::string, int> passwords,
               Clock::time_point now);

    // The value text a read request answers.
    std::string read(int parameter, Clock::time_point now);
    // Applies a set request and gives the value as the meter now holds it.
    std::string set(int parameter, const std::string& value, Clock::time_point now);

    // Direct access for tests and the command line. Setting a live value pins it to that text until
    // `resumeLive`; the pinned number then drives the total, the outputs and the status word.
    void setValue(int parameter, const std::string& value, Clock::time_point now);
    void resumeLive(int parameter, Clock::time_point now);
    std::string value(int parameter, Clock::time_point now) { return read(parameter, now); }

    void setPassword(const std::string& password, int level) { passwords[password] = level; }
    void setPasswords(std::map<std::string, int> table) { passwords = std::move(table); }
    void setCalSeconds(int seconds) { calSeconds = seconds; }

    int statusWord() const;

private:
    enum class Kind { Real, Code, Text };
    static Kind kindOf(int parameter);
    static bool isLive(int parameter);
    static bool isReadOnly(int parameter);

    void advance(Clock::time_point now);
    void control(int command, Clock::time_point now);
    double number(int parameter) const;
    bool simulating() const;
    bool simulates(int selectionBit) const;
    double flowRate() const;    // without noise
    double temperature() const; // without noise
    double pinnedNumber(int parameter, double otherwise) const;
    std::string liveValue(int parameter, Clock::time_point now);
    int calCountdown(Clock::time_point now);
    std::string errorLogText() const;
    std::string crcText() const;

    std::array<std::string, ParameterCount> stored;
    std::map<int, std::string> pinned;
    std::map<std::string, int> passwords;
    Random noise;
    Clock::time_point lastAdvance;
    double total = 0.0;
    double elapsedHours = 0.0;
    int calSeconds;
    std::optional<Clock::time_point> calStarted;
    std::uint32_t comCheck = 0;
};

} // namespace emu
