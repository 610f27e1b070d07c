/*
 * Plays a meter on a serial line: a worker thread reads requests from a pseudo-terminal or a real
 * device, lets the model answer them, and writes the replies with the delays, damage and pacing
 * asked for. Bytes read go to a FrameReader; handleFrame turns each frame it yields into timed
 * chunks, and serve writes these when they fall due. One mutex guards the model, faults,
 * transcript and device name, which callers reach from other threads. The descriptors change only
 * while no worker runs: stopWorker joins it before closing them, and startWorker follows a
 * successful open.
 */
#include "MeterEmulator.h"

#include "MeterModel.h"
#include "Protocol.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Gives the fault draws a sequence of their own. The model's noise starts from the plain seed, so
// drawing faults takes no numbers away from it.
constexpr std::uint64_t FaultSeedSalt = 0x5EEDFA17C0FFEEULL;
// The junk loop picks from these with k % 8, so the count of eight must change in both places
// together.
constexpr char JunkCharacters[] = "#*~%@!&^";

// Reads errno, so it has to be called before a clean-up call such as close() can overwrite the
// cause.
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Raw 115200 8N1 without flow control: no echo, no line editing, no CR/LF translation.
bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    // The size bits are a field, not a flag: they are cleared here before CS8 is put in, or the
    // old size could mix with it.
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // With a minimum of 0, reading an empty serial line could return 0 instead of EAGAIN, and
    // serve takes 0 for a device that went away.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Leaves -1 behind, so closing the same descriptor again does nothing. stopWorker relies on this
// when no line is open.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A reply, or one piece of a split one, waiting its turn. The first byte starts crossing the line
// at due, and written marks where a partial write goes on.
struct Chunk {
    SteadyClock::time_point due;
    std::string bytes;
    std::size_t written = 0;
    std::string wholeReply; // on the first chunk of a reply: the reply as written, for the transcript
};

} // namespace

struct MeterEmulator::Impl {
    // The options must stay declared before the model and the fault draws, because members are
    // initialised in that order and both read them, as does meterNow().
    explicit Impl(Options opts)
        : options(std::move(opts)), model(options.seed, options.calSeconds, options.passwords, meterNow()),
          faultDraws(options.seed ^ FaultSeedSalt), checksumless(options.checksumless),
          origin(SteadyClock::now()) {
        // Both ends are non-blocking: the drain loops end when the pipe is empty, and a stop never
        // hangs on its write. Without a pipe a worker could not be woken, so starting is refused.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            wake[0] = wake[1] = -1;
    }
    ~Impl() {
        CloseFd(wake[0]);
        CloseFd(wake[1]);
    }

    // After construction this is called with the mutex held, so a clock passed in the options must
    // not call back into the emulator, or it would deadlock.
    SteadyClock::time_point meterNow() const { return options.clock ? options.clock() : SteadyClock::now(); }

    bool openPty(std::string* error);
    bool openDevice(std::string* error);
    void startWorker();
    void stopWorker();
    bool pointLink();
    void removeLink();

    void serve(int lineFd, int ownSlaveFd);
    void handleFrame(const FrameReader::Frame& frame, SteadyClock::time_point now, int ownSlaveFd,
                     std::deque<Chunk>& out, SteadyClock::time_point& lineFree);
    void record(TranscriptEntry::Direction direction, const std::string& bytes, SteadyClock::time_point when);

    // Meter state, faults and transcript: shared by the serving thread and the caller.
    Options options;
    mutable std::mutex mutex;
    MeterModel model;
    Faults faults;
    Random faultDraws;
    bool checksumless;
    SteadyClock::time_point origin;
    std::vector<TranscriptEntry> transcript;
    std::vector<std::string> received;
    std::ofstream transcriptFile;
    std::string device; // what the client opens; guarded by the mutex

    // The line: changed only by the controlling thread, while no serving thread runs.
    enum class Mode { None, Pty, Device };
    // Outlives unplug(), so that replug() knows which kind of line to open again; stop() sets it
    // back to None.
    Mode mode = Mode::None;
    bool plugged = false;
    std::string devicePathForReplug; // device mode only
    std::string linkPath;
    int lineFd = -1;
    int ownSlaveFd = -1;
    int wake[2] = {-1, -1};
    std::thread worker;
    std::atomic<bool> stopping{false};
};

// Stores the descriptors only when every step has worked. On failure it closes what it opened and
// leaves the members alone. Call it only after the old line is closed.
bool MeterEmulator::Impl::openPty(std::string* error) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        if (error)
            *error = ErrnoText("posix_openpt");
        return false;
    }
    char name[256] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        if (error)
            *error = ErrnoText("pty set-up");
        ::close(master);
        return false;
    }
    // Our own slave descriptor keeps the pty alive when the client closes, so the master never reads EIO.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode belongs to the pty, not to this descriptor, so it holds for the client's side too.
    // With echo left on, the replies written to the master would come back as requests.
    if (slave < 0 || !MakeRaw(slave)) {
        if (error)
            *error = ErrnoText(std::string("opening ") + name);
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    lineFd = master;
    ownSlaveFd = slave;
    std::lock_guard lock(mutex);
    device = name;
    return true;
}

// Opens without blocking, so a port that waits for a carrier cannot hold up the caller. No slave
// descriptor is set, which makes handleFrame skip its flush.
bool MeterEmulator::Impl::openDevice(std::string* error) {
    int fd = ::open(devicePathForReplug.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = ErrnoText("opening " + devicePathForReplug);
        return false;
    }
    if (!MakeRaw(fd)) {
        if (error)
            *error = ErrnoText("line settings of " + devicePathForReplug);
        ::close(fd);
        return false;
    }
    lineFd = fd;
    std::lock_guard lock(mutex);
    device = devicePathForReplug;
    return true;
}

void MeterEmulator::Impl::startWorker() {
    char drain[64];
    // A worker can see the stop flag and leave without reading the wake-up byte. What it left is
    // removed here, so the next worker is not woken for nothing.
    while (::read(wake[0], drain, sizeof drain) > 0) {
    }
    // Must come before the thread is made, or the new worker could find the old flag and leave at
    // once.
    stopping = false;
    worker = std::thread(&Impl::serve, this, lineFd, ownSlaveFd);
    plugged = true;
}

// Must be called without the mutex: the worker takes it while handling a frame, and the join would
// then wait for ever. Calling it with no worker running is allowed.
void MeterEmulator::Impl::stopWorker() {
    if (worker.joinable()) {
        // The flag goes first, so a worker woken by the byte finds it set. The join comes before
        // the closing, or the worker could use a descriptor number already given to another file.
        stopping = true;
        char signal = 'x';
        [[maybe_unused]] auto written = ::write(wake[1], &signal, 1);
        worker.join();
    }
    CloseFd(lineFd);
    CloseFd(ownSlaveFd);
    plugged = false;
    std::lock_guard lock(mutex);
    device.clear();
}

// Copies the device name under the mutex and does the file work without it. Fails when there is no
// link path or no device to point at.
bool MeterEmulator::Impl::pointLink() {
    std::string target;
    {
        std::lock_guard lock(mutex);
        target = device;
    }
    if (linkPath.empty() || target.empty())
        return false;
    // A new link beside the old one, renamed over it: the path never goes missing in between.
    std::string temporary = linkPath + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
    if (::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void MeterEmulator::Impl::removeLink() {
    struct stat info {};
    // lstat looks at the link itself, even a dangling one, and anything but a symlink at that path
    // is left in place. The path is kept, so replug() can make the link again.
    if (!linkPath.empty() && ::lstat(linkPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(linkPath.c_str());
}

// Called with the mutex held. Each line is flushed at once, so the file can be followed while the
// emulator runs.
void MeterEmulator::Impl::record(TranscriptEntry::Direction direction, const std::string& bytes,
                                 SteadyClock::time_point when) {
    transcript.push_back({direction, bytes, when});
    if (transcriptFile.is_open()) {
        double seconds = std::chrono::duration<double>(when - origin).count();
        transcriptFile << FixedText(seconds, 3)
                       << (direction == TranscriptEntry::Direction::Received ? " RX " : " TX ")
                       << PrintableBytes(bytes) << '\n'
                       << std::flush;
    }
}

// Turns one frame into no chunk, one or two. The frame is recorded before any fault applies, so
// requests that get no answer still show in the transcript. The mutex is held throughout, so a
// change of faults never falls in the middle of a frame.
void MeterEmulator::Impl::handleFrame(const FrameReader::Frame& frame, SteadyClock::time_point now,
                                      int slaveFd, std::deque<Chunk>& out,
                                      SteadyClock::time_point& lineFree) {
    std::lock_guard lock(mutex);
    record(TranscriptEntry::Direction::Received, frame.raw, now);
    received.push_back(frame.line);
    if (faults.silent)
        return;
    // Every frame draws every fault, so one rate does not shift the draws of the others.
    const bool drop = faultDraws.chance(faults.dropRate);
    const bool corrupt = faultDraws.chance(faults.corruptRate);
    const bool split = faultDraws.chance(faults.splitRate);
    const bool junk = faultDraws.chance(faults.junkRate);
    // One draw serves several choices through different bits: the low ones for the wrong checksum,
    // those from bit 8 for the junk, those from bit 32 for the cut.
    const std::uint64_t detail = faultDraws.next();

    if (frame.check == FrameReader::Check::Bad || drop)
        return;
    auto request = ParseRequest(frame.line);
    if (!request || faults.mutedParameters.count(request->number))
        return;

    auto meterTime = meterNow();
    // A kept parameter is read even when the request was a set. The reply still carries the
    // request's letter, so the client sees an answered set with the old value.
    const bool read = request->letter == 'R' || faults.keptParameters.count(request->number);
    std::string value =
        read ? model.read(request->number, meterTime) : model.set(request->number, request->value, meterTime);
    // The model has already run, so a set is carried out even though its reply says NaN.
    if (faults.nanParameters.count(request->number))
        value = "NaN";
    std::string reply = FormatReply(request->letter, request->number, value, !checksumless);
    if (corrupt && !checksumless) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        // The checksum is XORed with 1 to 255, never 0, so the result is bound to differ: 4A with
        // a detail that is a multiple of 255 becomes 4B.
        int wrong =
            std::stoi(reply.substr(reply.size() - 2), nullptr, 16) ^ static_cast<int>(1 + detail % 255);
        reply[reply.size() - 2] = Hex[(wrong >> 4) & 0x0F];
        reply[reply.size() - 1] = Hex[wrong & 0x0F];
    }
    if (junk || faults.junkParameters.count(request->number)) {
        std::string noise;
        // Makes one to three characters; each takes the lowest base-8 digit of k, and the division
        // moves on to the next.
        for (std::uint64_t n = 1 + (detail >> 8) % 3, k = detail >> 16; n > 0; --n, k /= 8)
            noise += JunkCharacters[k % 8];
        reply = noise + reply;
    }

    // Whatever the client left unread belongs to an exchange it has given up on.
    if (slaveFd >= 0)
        ::tcflush(slaveFd, TCIFLUSH);

    // Ten bits cross the line for each byte: at 9600 baud that is 1,041,666 ns. Zero turns pacing
    // off.
    const auto byteTime = options.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / options.baud)
                                           : std::chrono::nanoseconds(0);
    // A reply waits for its delay and for the previous one to finish. With a delay of 20 ms and a
    // line busy for another 35 ms, it starts after 35.
    auto start = std::max(now + std::chrono::milliseconds(std::max(faults.delayMs, 0)), lineFree);
    if (split && reply.size() >= 2) {
        // Keeps at least one byte on each side: a reply of 10 bytes is cut after byte 1 to 9.
        std::size_t cut = 1 + (detail >> 32) % (reply.size() - 1);
        auto second = start + byteTime * cut + std::chrono::milliseconds(std::max(faults.splitPauseMs, 0));
        // Only the first piece carries the whole reply, so a split one makes a single transcript
        // entry.
        out.push_back({start, reply.substr(0, cut), 0, reply});
        out.push_back({second, reply.substr(cut), 0, {}});
        lineFree = second + byteTime * (reply.size() - cut);
    } else {
        out.push_back({start, reply, 0, reply});
        lineFree = start + byteTime * reply.size();
    }
}

// Each pass handles finished frames, writes what is due, then sleeps until a time, a byte or a
// stop wakes it. The descriptors are its own copies. When the line dies the thread stays, waiting
// on the pipe alone until stopWorker joins it.
void MeterEmulator::Impl::serve(int fd, int slaveFd) {
    FrameReader reader;
    std::deque<Chunk> out;
    auto lineFree = SteadyClock::now();
    bool alive = true;
    const auto byteTime = options.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / options.baud)
                                           : std::chrono::nanoseconds(0);

    while (!stopping) {
        auto now = SteadyClock::now();
        for (const auto& frame : reader.take(now))
            handleFrame(frame, now, slaveFd, out, lineFree);

        // Write what is due; with pacing, a byte arrives once its ten bits have crossed the line.
        bool blocked = false;
        std::optional<SteadyClock::time_point> nextWrite;
        while (alive && !out.empty()) {
            Chunk& chunk = out.front();
            std::size_t want = chunk.bytes.size() - chunk.written;
            if (byteTime.count() > 0) {
                auto nextByteDue = chunk.due + byteTime * (chunk.written + 1);
                if (nextByteDue > now) {
                    nextWrite = nextByteDue;
                    break;
                }
                // At least one more byte than was written is due after the check above, so the
                // subtraction cannot wrap. With 1 ms a byte, 4.5 ms gone and 2 written, 4 are due
                // and 2 are sent now.
                auto dueBytes = static_cast<std::size_t>((now - chunk.due) / byteTime);
                want = std::min(want, dueBytes - chunk.written);
            } else if (chunk.due > now) {
                nextWrite = chunk.due;
                break;
            }
            if (chunk.written == 0 && !chunk.wholeReply.empty()) {
                std::lock_guard lock(mutex);
                record(TranscriptEntry::Direction::Sent, chunk.wholeReply, now);
            }
            ssize_t n = ::write(fd, chunk.bytes.data() + chunk.written, want);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    blocked = true;
                } else {
                    alive = false; // the device has gone
                    out.clear();
                }
                break;
            }
            chunk.written += static_cast<std::size_t>(n);
            if (chunk.written == chunk.bytes.size())
                out.pop_front();
        }

        // A full line is waited for with POLLOUT; the time of the next write has passed already
        // and would make the loop spin. The reader's deadline still counts, so take() runs then
        // even if no byte comes.
        std::optional<SteadyClock::time_point> wakeAt = blocked ? std::nullopt : nextWrite;
        if (auto frameDeadline = reader.deadline())
            wakeAt = wakeAt ? std::min(*wakeAt, *frameDeadline) : *frameDeadline;

        pollfd fds[2] = {{wake[0], POLLIN, 0}, {fd, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0}};
        timespec timeout{};
        if (wakeAt) {
            // A time already past becomes zero, because ppoll rejects a negative timeout and the
            // loop would end.
            auto left = std::max(*wakeAt - SteadyClock::now(), SteadyClock::duration::zero());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        if (::ppoll(fds, alive ? 2 : 1, wakeAt ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (!alive)
            continue;
        // Input is looked at before a hang-up, so bytes that came just before the line went are
        // still read. Reading goes on until the line is empty.
        if (fds[1].revents & POLLIN) {
            char buffer[512];
            for (;;) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    alive = false; // a serial device that went away
                break;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            alive = false; // stop polling it rather than spin on a dead line
        }
    }
}

MeterEmulator::MeterEmulator(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

// Stops before the members go: destroying a std::thread that is still joinable ends the program.
MeterEmulator::~MeterEmulator() {
    stop();
}

// Stopping a running emulator also forgets its link path, so a link made earlier does not carry
// over to a second start.
bool MeterEmulator::start(std::string* error) {
    if (d->mode != Impl::Mode::None)
        stop();
    if (d->wake[0] < 0) {
        if (error)
            *error = "no wake-up pipe";
        return false;
    }
    if (!d->openPty(error))
        return false;
    d->mode = Impl::Mode::Pty;
    d->startWorker();
    if (!d->linkPath.empty())
        d->pointLink();
    return true;
}

bool MeterEmulator::startOnDevice(const std::string& device, std::string* error) {
    if (d->mode != Impl::Mode::None)
        stop();
    d->devicePathForReplug = device;
    if (d->wake[0] < 0 || !d->openDevice(error))
        return false;
    d->mode = Impl::Mode::Device;
    d->startWorker();
    if (!d->linkPath.empty())
        d->pointLink();
    return true;
}

// Ends the line but keeps the parameters, faults and transcript for a later start. The link is
// removed before its path is forgotten.
void MeterEmulator::stop() {
    d->stopWorker();
    d->removeLink();
    d->linkPath.clear();
    d->mode = Impl::Mode::None;
}

std::string MeterEmulator::devicePath() const {
    std::lock_guard lock(d->mutex);
    return d->device;
}

bool MeterEmulator::makeLink(const std::string& linkPath) {
    d->linkPath = linkPath;
    return !d->plugged || d->pointLink();
}

void MeterEmulator::unplug() {
    d->stopWorker();
    // The device's name goes with it, as a real one's does: a link left dangling would lead to
    // whichever pty gets its number next.
    d->removeLink();
}

// Works on a plugged emulator too, as it closes the old line first. After a failed open the mode
// stays, so it can be tried again.
bool MeterEmulator::replug() {
    if (d->mode == Impl::Mode::None)
        return false;
    d->stopWorker();
    bool opened = d->mode == Impl::Mode::Pty ? d->openPty(nullptr) : d->openDevice(nullptr);
    if (!opened)
        return false;
    d->startWorker();
    if (!d->linkPath.empty())
        return d->pointLink();
    return true;
}

// The time goes along because the model first brings its totals up to that moment, before the new
// value counts.
void MeterEmulator::setValue(int parameter, const std::string& value) {
    std::lock_guard lock(d->mutex);
    d->model.setValue(parameter, value, d->meterNow());
}

std::string MeterEmulator::value(int parameter) const {
    std::lock_guard lock(d->mutex);
    return d->model.value(parameter, d->meterNow());
}

void MeterEmulator::resumeLive(int parameter) {
    std::lock_guard lock(d->mutex);
    d->model.resumeLive(parameter, d->meterNow());
}

// Replaces the whole set from the next frame on. Replies already queued go out as they were made.
void MeterEmulator::setFaults(const Faults& faults) {
    std::lock_guard lock(d->mutex);
    d->faults = faults;
}

void MeterEmulator::setChecksumless(bool on) {
    std::lock_guard lock(d->mutex);
    d->checksumless = on;
}

void MeterEmulator::setPassword(const std::string& password, int level) {
    std::lock_guard lock(d->mutex);
    d->model.setPassword(password, level);
}

void MeterEmulator::setCalSeconds(int seconds) {
    std::lock_guard lock(d->mutex);
    d->model.setCalSeconds(seconds);
}

std::vector<TranscriptEntry> MeterEmulator::transcript() const {
    std::lock_guard lock(d->mutex);
    return d->transcript;
}

std::vector<std::string> MeterEmulator::requests() const {
    std::lock_guard lock(d->mutex);
    return d->received;
}

void MeterEmulator::clearTranscript() {
    std::lock_guard lock(d->mutex);
    d->transcript.clear();
    d->received.clear();
}

void MeterEmulator::setTranscriptFile(const std::string& path) {
    std::lock_guard lock(d->mutex);
    if (d->transcriptFile.is_open())
        d->transcriptFile.close();
    if (!path.empty())
        d->transcriptFile.open(path, std::ios::out | std::ios::app);
}

} // namespace emu
