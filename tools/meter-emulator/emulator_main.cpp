// norix-meter-emulator: a meter on a pseudo-terminal (or a real serial port) for the demo and for
// trying the program without hardware. Prints the device on its first line, serves until SIGINT/SIGTERM.
#include "MeterEmulator.h"
#include "Protocol.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <pthread.h>

namespace {

// Printed to standard output for --help and to standard error after a command line mistake.
// `Parse` compares option names on its own, so a new option has to be added in both places.
constexpr const char* Usage = R"(Usage: norix-meter-emulator [options]

Serves a Norix meter on a new pseudo-terminal (or on --device) until SIGINT or SIGTERM.
The first line of output is the device path, followed by the link when --link is given.

Options:
  --link PATH            keep a symbolic link to the device at PATH (removed on exit)
  --device PATH          serve on an existing serial device instead of a pseudo-terminal
  --checksumless         replies without the two checksum characters
  --baud N               pace replies at N baud (10 bits a byte); 0: no pacing
  --drop R               share of requests left unanswered (0..1)
  --corrupt R            share of replies with a wrong checksum (0..1)
  --split R              share of replies written in two pieces (0..1)
  --junk R               share of replies preceded by junk bytes (0..1)
  --delay MS             wait MS milliseconds before every reply
  --silent               answer nothing at all
  --nan P[,P...]         these parameters answer NaN
  --mute P[,P...]        requests for these parameters get no answer
  --junk-param P[,P...]  replies for these parameters always come after junk bytes
  --keep P[,P...]        sets of these parameters are answered but change nothing
  --password PWD:LEVEL   access password and its level (repeatable; replaces the default table)
  --cal-seconds N        length of the CAL countdown (parameter 268)
  --transcript FILE      append every frame to FILE
  --seed N               seed of the noise and the fault draws
  --set P=VALUE          start with parameter P set to VALUE (repeatable)
  --help                 this text
  --version              the version
)";

// The whole text has to be the number: "12x", " 12", "+5" and an empty text all give nothing. A
// minus sign is accepted, so callers check the range themselves.
std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// `LeadingNumber` stops at the first character that doesn't fit, so comparing lengths is what
// refuses trailing text: "0.5x" matches 3 of 4 characters. Leading blanks fail the same way,
// because they are skipped but not matched.
std::optional<double> Rate(std::string_view text) {
    std::string matched;
    auto value = emu::LeadingNumber(text, &matched);
    if (!value || matched.size() != text.size() || *value < 0.0 || *value > 1.0)
        return std::nullopt;
    return value;
}

// Everything the options ask for, gathered before a meter exists, so a mistake anywhere on the
// command line ends the program before a device is opened. `presets` is a vector to keep the order
// given: when --set names a parameter twice, the later value is applied last.
struct CommandLine {
    emu::Options options;
    emu::Faults faults;
    std::string link;
    std::string device;
    std::string transcript;
    std::vector<std::pair<int, std::string>> presets;
    bool help = false;
    bool version = false;
};

// False with a message when the command line cannot be used.
bool Parse(int argc, char** argv, CommandLine& line, std::string& message) {
    bool passwordsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the next word as the option's value and moves `i` past it, so the loop doesn't
        // read it as an option. The word is taken as it stands, even when it begins with dashes:
        // "--link --silent" makes "--silent" the link path.
        auto argument = [&](std::string& out) {
            if (i + 1 >= argc) {
                message = option + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string value;
        // Parsing goes on after this, so a mistake in a later option still wins over the help
        // text.
        if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--version") {
            line.version = true;
        } else if (option == "--checksumless") {
            line.options.checksumless = true;
        } else if (option == "--silent") {
            line.faults.silent = true;
        } else if (option == "--link") {
            if (!argument(line.link))
                return false;
        } else if (option == "--device") {
            if (!argument(line.device))
                return false;
        } else if (option == "--transcript") {
            if (!argument(line.transcript))
                return false;
        } else if (option == "--drop" || option == "--corrupt" || option == "--split" || option == "--junk") {
            if (!argument(value))
                return false;
            auto rate = Rate(value);
            // The conditional chain below yields the chosen field itself rather than a copy, which
            // is why it can stand on the left of the assignment.
            if (!rate) {
                message = option + " takes a share from 0 to 1, not " + value;
                return false;
            }
            (option == "--drop"      ? line.faults.dropRate
             : option == "--corrupt" ? line.faults.corruptRate
             : option == "--split"   ? line.faults.splitRate
                                     : line.faults.junkRate) = *rate;
        } else if (option == "--baud" || option == "--delay" || option == "--cal-seconds" ||
                   option == "--seed") {
            if (!argument(value))
                return false;
            auto number = WholeNumber(value);
            // One range check serves all four options; its upper end is the largest value the
            // 32-bit seed can hold.
            if (!number || *number < 0 || *number > 0xFFFFFFFFLL) {
                message = option + " takes a whole number, not " + value;
                return false;
            }
            if (option == "--baud")
                line.options.baud = static_cast<int>(*number);
            else if (option == "--delay")
                line.faults.delayMs = static_cast<int>(*number);
            else if (option == "--cal-seconds")
                line.options.calSeconds = static_cast<int>(*number);
            else
                line.options.seed = static_cast<std::uint32_t>(*number);
        } else if (option == "--nan" || option == "--mute" || option == "--junk-param" ||
                   option == "--keep") {
            if (!argument(value))
                return false;
            // A reference, so the numbers go straight into the chosen set. Giving the option again
            // adds to the earlier numbers, and a repeated number has no further effect.
            std::set<int>& parameters = option == "--nan"          ? line.faults.nanParameters
                                        : option == "--mute"       ? line.faults.mutedParameters
                                        : option == "--junk-param" ? line.faults.junkParameters
                                                                   : line.faults.keptParameters;
            std::stringstream list(value);
            std::string item;
            // An empty item between commas, as in "22,,105", is refused because it isn't a number.
            // A comma at the very end is accepted, since `std::getline` delivers no item after it.
            while (std::getline(list, item, ',')) {
                auto number = WholeNumber(item);
                if (!number || *number < 0 || *number > 800) {
                    message = option + " takes parameter numbers 0 to 800, not " + item;
                    return false;
                }
                parameters.insert(static_cast<int>(*number));
            }
        } else if (option == "--password") {
            if (!argument(value))
                return false;
            // Splitting at the last colon lets a password contain colons: "a:b:2" is password
            // "a:b" with level 2. A colon in first place would mean an empty password and is
            // refused below.
            auto colon = value.rfind(':');
            auto level = colon == std::string::npos ? std::nullopt : WholeNumber(value.substr(colon + 1));
            if (!level || colon == 0) {
                message = "--password takes PASSWORD:LEVEL";
                return false;
            }
            // Only the first --password clears the default table; later ones add to it, and the
            // same password given twice keeps the last level.
            if (!passwordsGiven)
                line.options.passwords.clear();
            passwordsGiven = true;
            line.options.passwords[value.substr(0, colon)] = static_cast<int>(*level);
        } else if (option == "--set") {
            if (!argument(value))
                return false;
            // Splitting at the first equals sign leaves any others in the value: "5=a=b" sets
            // parameter 5 to "a=b", and "5=" sets it to an empty text.
            auto equals = value.find('=');
            auto number = equals == std::string::npos ? std::nullopt : WholeNumber(value.substr(0, equals));
            if (!number || *number < 0 || *number > 800) {
                message = "--set takes PARAMETER=VALUE with a parameter from 0 to 800";
                return false;
            }
            line.presets.emplace_back(static_cast<int>(*number), value.substr(equals + 1));
        } else {
            message = "unknown option " + option;
            return false;
        }
    }
    return true;
}

} // namespace

// Exit status 2 means an unusable command line, 1 a device or link that could not be set up, and 0
// a normal end, which includes --help and --version.
int main(int argc, char** argv) {
    CommandLine line;
    std::string message;
    if (!Parse(argc, argv, line, message)) {
        std::cerr << "norix-meter-emulator: " << message << "\n" << Usage;
        return 2;
    }
    if (line.help) {
        std::cout << Usage;
        return 0;
    }
    if (line.version) {
        std::cout << "norix-meter-emulator " << NORIX_VERSION_TEXT << "\n";
        return 0;
    }

    // The signals are taken by sigwait below; the serving thread inherits the mask and never sees them.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A thread takes its signal mask from the one that creates it, so the block has to come before
    // the meter starts. From here on a stop signal stays pending until `sigwait` collects it
    // instead of killing the process, so even one that arrives during start-up leads to the
    // orderly stop at the end.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Presets, faults and transcript are all handed over before the meter starts, so they are in
    // place for the first request.
    emu::MeterEmulator meter(line.options);
    for (const auto& [parameter, value] : line.presets)
        meter.setValue(parameter, value);
    meter.setFaults(line.faults);
    if (!line.transcript.empty())
        meter.setTranscriptFile(line.transcript);

    std::string error;
    bool started = line.device.empty() ? meter.start(&error) : meter.startOnDevice(line.device, &error);
    if (!started) {
        std::cerr << "norix-meter-emulator: " << error << "\n";
        return 1;
    }
    // The link comes after a successful start, when there is a device for it to lead to. If it
    // fails, the running meter is stopped before leaving.
    if (!line.link.empty() && !meter.makeLink(line.link)) {
        std::cerr << "norix-meter-emulator: cannot make the link " << line.link << "\n";
        meter.stop();
        return 1;
    }

    // Printed only once the device and the link both exist, so a script that waits for this line
    // can open either path straight away.
    std::cout << meter.devicePath();
    if (!line.link.empty())
        std::cout << ' ' << line.link;
    // The flush matters: the program now sleeps in `sigwait`, and with output going to a pipe the
    // line would otherwise sit in the buffer until exit.
    std::cout << std::endl;

    int signal = 0;
    // The main thread does nothing more until SIGINT or SIGTERM arrives. Which of the two it was
    // makes no difference; both end with status 0.
    sigwait(&stopSignals, &signal);
    meter.stop(); // also removes the link
    return 0;
}
