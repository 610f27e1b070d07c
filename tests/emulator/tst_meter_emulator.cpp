// The meter emulator as the program meets it: through a pty, byte for byte.
#include "MeterEmulator.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// Each test starts an emulated meter inside its own process, opens the pty it serves with plain
// POSIX calls and compares the bytes that come back with literal expected frames. LineClient is
// the talking end: it sends a request, with or without checksum, then blocks until a reply frame
// is complete or the time is up. The data tables hold requests and replies, and state set by one
// request carries over to the next within a row, so their order matters. Faults, the clock, the
// noise seed and the transcript are set through the emulator's own interface. A meter must be
// started before a client opens its device path, and a scripted clock must outlive the meter using
// it.
Q_DECLARE_METATYPE(emu::Faults)

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Upper limit for one whole frame, not for each piece of it. A reply that arrives ends the wait
// early, so only a missing or unfinished one costs the full two seconds.
constexpr int ReplyTimeoutMs = 2000;

// The client side of the line with plain POSIX calls, as a serial port would see it.
class LineClient {
public:
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. With O_NONBLOCK a read
    // can't hang, and the waiting is done in poll. A failed open leaves fd at -1, which isOpen()
    // reports.
    explicit LineClient(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios settings{};
        if (fd >= 0 && ::tcgetattr(fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd, TCSANOW, &settings);
        }
    }
    // Takes over a descriptor that is already open and closes it in the destructor, so the caller
    // must not close it as well. Terminal settings are left as they are.
    explicit LineClient(int ownedFd) : fd(ownedFd) {}
    ~LineClient() {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would hold the same descriptor, and the second destructor would close a number that
    // may by then belong to something else.
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool isOpen() const { return fd >= 0; }

    void send(const std::string& bytes) {
        [[maybe_unused]] auto written = ::write(fd, bytes.data(), bytes.size());
    }
    // A request line as the program writes it: CR, then the checksum unless left out.
    void request(const std::string& line, bool withChecksum = true) {
        // The CR is added first because the checksum covers it: "R 022" becomes "R 022\r", whose
        // checksum is 4F, and "R 022\r4F" goes out.
        std::string frame = line + "\r";
        send(withChecksum ? frame + emu::Checksum(frame) : frame);
    }

    // Everything received until a frame is complete (its CR and, with checksum, two more
    // characters) or the time is up.
    std::string readFrame(bool withChecksum = true, int timeoutMs = ReplyTimeoutMs) {
        std::string bytes;
        auto done = [&] {
            auto cr = bytes.find('\r');
            // For "R 22 0\r6F" the CR is at index 6, so the frame is complete at 9 bytes with
            // checksum and at 7 without. The test is for at least that many, so surplus bytes read
            // along with the frame are returned too and fail an exact comparison.
            return cr != std::string::npos && bytes.size() >= cr + (withChecksum ? 3 : 1);
        };
        // One deadline for the whole frame: the time left is worked out again before each poll, so
        // a reply that comes in pieces can't stretch the wait.
        auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            // A timeout, an error or a hangup with no data left ends the loop, and what has
            // arrived so far is returned. The caller sees an empty or short frame rather than a
            // separate error.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0 || !(p.revents & POLLIN))
                break;
            char buffer[256];
            // Reading byte by byte leaves anything after the CR in the line, where the next
            // readFrame finds it. A checksum sent by mistake would therefore show up in front of
            // the following reply.
            ssize_t n = ::read(fd, buffer, withChecksum ? sizeof buffer : 1); // checksum-less: stop at the CR
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    // The reply line (without CR and checksum) to one request; empty when none came.
    std::string transact(const std::string& line, bool withChecksum = true) {
        request(line, withChecksum);
        // Waits for a reply with a checksum even when the request had none, so this suits only a
        // meter that isn't set to checksumless replies. The checksum is cut off unchecked; tests
        // that care about it use WellFramed.
        std::string frame = readFrame();
        return frame.substr(0, frame.find('\r'));
    }

    // The device has gone: hangup or an error instead of data.
    bool hungUp() const {
        // Polls with no wait, so a caller expecting a hangup has to ask repeatedly.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return true;
        char byte;
        // A readable line may still be at its end, and only a read tells. The byte read is lost,
        // so this must not be called while a reply is expected.
        return ::read(fd, &byte, 1) <= 0;
    }

private:
    int fd;
};

// True only for a single frame with nothing after it: a line, its CR and exactly two matching
// characters. The whole frame can be passed to Checksum because that stops at the CR, as the last
// row of checksum_data requires.
bool WellFramed(const std::string& frame) {
    auto cr = frame.find('\r');
    return cr != std::string::npos && frame.size() == cr + 3 && frame.substr(cr + 1) == emu::Checksum(frame);
}

// A meter clock the test moves by hand.
struct ScriptedMeterClock {
    // Atomic because the test moves it while the running meter may be reading the clock.
    std::atomic<long long> offsetMs{0};
    SteadyClock::time_point base = SteadyClock::now();
    std::function<SteadyClock::time_point()> function() {
        // The returned function keeps a pointer to this object, so the object must stay in place
        // and outlive the meter. Time stands still between steps: "+60" adds 60000 ms to the
        // offset and nothing else moves it.
        return [this] { return base + std::chrono::milliseconds(offsetMs.load()); };
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first, to
// fill the table for the test of the same name.
class TestMeterEmulator : public QObject {
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void readsAndSets_data();
    void readsAndSets();
    void checksumlessReplies();
    void requestsLeftUnanswered_data();
    void requestsLeftUnanswered();
    void meterBehaviour_data();
    void meterBehaviour();
    void flowNoiseIsSmallAndSeeded();
    void faults_data();
    void faults();
    void transcriptRecordsBothDirections();
    void unplugAndReplugThroughTheLink();
    void servesAnExistingDevice();
};

void TestMeterEmulator::checksum_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("checksum");
    // The expected values match an exclusive-or of the bytes up to and including the CR, written
    // as two hex digits. Here 52, 20, 30, 35, 39 and 0D combine to 43.
    QTest::newRow("probe") << "R 059\r"
                           << "43";
    QTest::newRow("status") << "R 106\r"
                            << "48";
    QTest::newRow("flow unit, letters upper case") << "R 022\r"
                                                   << "4F";
    QTest::newRow("text after the CR does not count") << "R 059\r43"
                                                      << "43";
}

void TestMeterEmulator::checksum() {
    QFETCH(QString, text);
    QFETCH(QString, checksum);
    QCOMPARE(QString::fromStdString(emu::Checksum(text.toStdString())), checksum);
}

void TestMeterEmulator::readsAndSets_data() {
    QTest::addColumn<bool>("withChecksum");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("replies");
    struct Row {
        const char* name;
        QStringList requests;
        QStringList replies;
    };
    // Replies echo the parameter number without leading zeros, so "R 022" and "R 22" must give the
    // same line. A set is answered with the value now in force, not the one sent: "S 038 0.4"
    // comes back as 0, and a refused set shows the old value.
    const Row rows[] = {
        {"leading zeros dropped in the echo", {"R 022"}, {"R 22 0"}},
        {"no leading zeros", {"R 22"}, {"R 22 0"}},
        {"version text", {"R 023"}, {"R 23 V5.1,3.60"}},
        {"serial number", {"R 034"}, {"R 34 NX104233"}},
        {"password reads as ?", {"R 024"}, {"R 24 ?"}},
        {"read with a trailing blank", {"R 105 "}, {"R 105 -10"}},
        {"parameter without a value of its own", {"R 700"}, {"R 700 0"}},
        {"curve point", {"R 436", "R 437"}, {"R 436 0.500", "R 437 -1.50"}},
        {"set then read back", {"S 029 0.75", "R 029"}, {"S 29 0.75", "R 29 0.75"}},
        {"code rounded", {"S 038 0.4", "R 38"}, {"S 38 0", "R 38 0"}},
        {"text kept as sent", {"S 282 Boiler 3", "R 282"}, {"S 282 Boiler 3", "R 282 Boiler 3"}},
        {"read-only value ignores a set", {"S 23 V9.9", "R 23"}, {"S 23 V5.1,3.60", "R 23 V5.1,3.60"}},
        {"set without a number refused", {"S 22 abc", "R 22"}, {"S 22 0", "R 22 0"}},
        {"simulation selection keeps the running bit",
         {"S 57 3", "S 100 6", "R 100", "S 57 4", "R 100"},
         {"S 57 3", "S 100 134", "R 100 134", "S 57 4", "R 100 6"}},
    };
    // Each row runs twice under different names. The meter has to accept a request that ends at
    // the CR as well as one followed by its checksum.
    for (bool withChecksum : {true, false}) {
        for (const Row& row : rows) {
            QTest::addRow("%s%s", row.name, withChecksum ? "" : " (request without checksum)")
                << withChecksum << row.requests << row.replies;
        }
    }
}

void TestMeterEmulator::readsAndSets() {
    QFETCH(bool, withChecksum);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);
    // A fresh meter for each row, so a value set in one can't leak into another. It is declared
    // before the client, so the client closes its end first.
    emu::MeterEmulator meter;
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());
    QVERIFY(client.isOpen());
    for (int i = 0; i < requests.size(); ++i) {
        client.request(requests[i].toStdString(), withChecksum);
        std::string frame = client.readFrame();
        // The reply must carry a valid checksum even when the request had none: only the
        // checksumless option changes the form of replies.
        QVERIFY2(WellFramed(frame), frame.c_str());
        QCOMPARE(QString::fromStdString(frame.substr(0, frame.find('\r'))), replies[i]);
    }
}

void TestMeterEmulator::checksumlessReplies() {
    emu::Options options;
    options.checksumless = true;
    emu::MeterEmulator meter(options);
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());
    client.request("R 022");
    std::string first = client.readFrame(false);
    client.request("R 036", false);
    std::string second = client.readFrame(false);
    // Joined so that stray characters between the two replies would show. Had the first reply
    // carried its checksum, "6F" would have been left in the line and come out before "R 36 1".
    // The first request has a checksum and the second has none, and neither affects the reply.
    QCOMPARE(first + second, std::string("R 22 0\rR 36 1\r"));

    // The switch takes effect on a running meter, and the very next reply has its checksum again.
    meter.setChecksumless(false);
    client.request("R 036");
    QCOMPARE(client.readFrame(), std::string("R 36 1\r6B"));
}

void TestMeterEmulator::requestsLeftUnanswered_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Each row must be refused for its own reason. The 801 request therefore has a correct
    // checksum, and the later rows may leave it out because a request without one is normally
    // answered. The single "4" of the half checksum stays directly in front of the next request,
    // which must still be recognised.
    QTest::newRow("wrong checksum") << QByteArray("R 022\r00");
    QTest::newRow("half a checksum") << QByteArray("R 022\r4");
    QTest::newRow("number above 800") << QByteArray("R 801\r") + QByteArray(emu::Checksum("R 801\r").c_str());
    QTest::newRow("no number") << QByteArray("R abc\r");
    QTest::newRow("number runs into text") << QByteArray("R 22x\r");
    QTest::newRow("set without a value") << QByteArray("S 22\r");
    QTest::newRow("lower-case letter") << QByteArray("r 022\r");
}

void TestMeterEmulator::requestsLeftUnanswered() {
    QFETCH(QByteArray, bytes);
    emu::MeterEmulator meter;
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());
    client.send(bytes.toStdString());
    // The meter answers in order, so the first bytes back must belong to the next request.
    client.request("R 036");
    // Were the bad bytes answered after all, that answer would come first and the comparison would
    // fail. This proves the silence without waiting for a timeout.
    QCOMPARE(client.readFrame(), std::string("R 36 1\r6B"));
}

void TestMeterEmulator::meterBehaviour_data() {
    // Steps: "request => reply line", or "+N" to move the meter's clock N seconds on.
    QTest::addColumn<QStringList>("script");
    // The flow is 50 a minute, so 60 seconds add 50.000 to the total. Parameter 21 counts hours: a
    // minute adds 1/60, shown as 0.0167. After the reset in the next row, 36 seconds give 30.000
    // and 0.0100.
    QTest::newRow("total integrates the flow, elapsed time runs")
        << QStringList{"R 20 => R 20 12345.678", "R 21 => R 21 250.0000", "+60", "R 20 => R 20 12395.678",
                       "R 21 => R 21 250.0167"};
    QTest::newRow("reset total and elapsed time")
        << QStringList{"S 57 2 => S 57 2",    "R 20 => R 20 0.000", "R 21 => R 21 0.0000", "+36",
                       "R 20 => R 20 30.000", "R 21 => R 21 0.0100"};
    // The simulated values count only after "S 57 3". Status 266 is 256 for the simulation plus 8
    // for the high temperature and 2 for the high flow, the same three that parameter 13 spells
    // out. Stopping brings back the measured values and clears all three.
    QTest::newRow("simulation of flow and temperature")
        << QStringList{"S 45 150 => S 45 150", "S 46 80 => S 46 80",
                       "S 100 6 => S 100 6",   "R 106 => R 106 0",
                       "S 57 3 => S 57 3",     "R 100 => R 100 134",
                       "R 0 => R 0 150.000",   "R 12 => R 12 80.00",
                       "R 106 => R 106 266",   "R 13 => R 13 Flow High, Temp High, Simulation",
                       "S 57 4 => S 57 4",     "R 100 => R 100 6",
                       "R 106 => R 106 0",     "R 13 => R 13 None"};
    // The total follows the simulated flow: one minute at 2 adds 2.000 to 12345.678. Status 260 is
    // 256 for the simulation plus 4 for a flow under its low limit.
    QTest::newRow("simulated flow only")
        << QStringList{"S 45 2 => S 45 2", "S 100 2 => S 100 2",    "S 57 3 => S 57 3",
                       "R 0 => R 0 2.000", "R 106 => R 106 260",    "+60",
                       "S 57 4 => S 57 4", "R 20 => R 20 12347.678"};
    // Parameter 268 starts at the three seconds set in calSeconds and counts down: 2 after one
    // second, 0 after two more. It stays at 0 rather than going negative when the clock runs on.
    QTest::newRow("CAL countdown runs out") << QStringList{"R 268 => R 268 0", "S 57 173 => S 57 173",
                                                           "R 268 => R 268 3", "+1",
                                                           "R 268 => R 268 2", "+2",
                                                           "R 268 => R 268 0", "+5",
                                                           "R 268 => R 268 0", "R 266 => R 266 0.12",
                                                           "R 270 => R 270 2"};
    QTest::newRow("CAL stopped") << QStringList{"S 57 173 => S 57 173", "+1", "R 268 => R 268 2",
                                                "S 57 174 => S 57 174", "R 268 => R 268 0"};
    // 1234 opens level 2 without any setup here, while 4711 opens level 3 because the test
    // registers it. A wrong password drops the level to 0 instead of leaving it. The "?" that a
    // read returns is no password either, so writing it back gives level 0.
    QTest::newRow("access password levels")
        << QStringList{"R 17 => R 17 0",   "S 24 1234 => S 24 ?", "R 17 => R 17 2", "S 024 4711 => S 24 ?",
                       "R 017 => R 17 3",  "S 24 9999 => S 24 ?", "R 17 => R 17 0", "S 24 1234 => S 24 ?",
                       "S 24 ? => S 24 ?", "R 17 => R 17 0"};
    // Each limit is moved past the present reading in turn, and the earlier one is moved back so
    // that a single bit remains: 2 for flow above 40, 4 for flow below 60, 8 for temperature above
    // 20, 16 for temperature below 30.
    QTest::newRow("status against the alarm limits") << QStringList{
        "S 102 40 => S 102 40", "R 106 => R 106 2",     "S 102 100 => S 102 100", "S 103 60 => S 103 60",
        "R 106 => R 106 4",     "S 103 5 => S 103 5",   "S 104 20 => S 104 20",   "R 106 => R 106 8",
        "S 104 60 => S 104 60", "S 105 30 => S 105 30", "R 106 => R 106 16"};
    // The check depends on the choice in parameter 28. With 250 or 9 a changed share in 497 raises
    // bit 64; with 3 the same share is ignored and the status returns to 0.
    QTest::newRow("digester mix must add up to 100 %") << QStringList{
        "S 28 250 => S 28 250", "R 106 => R 106 0",  "S 497 30 => S 497 30", "R 106 => R 106 64",
        "S 28 9 => S 28 9",     "R 106 => R 106 64", "S 28 3 => S 28 3",     "R 106 => R 106 0"};
}

void TestMeterEmulator::meterBehaviour() {
    QFETCH(QStringList, script);
    // Declared before the meter and so destroyed after it, because the meter's clock function
    // points into this object.
    ScriptedMeterClock clock;
    emu::Options options;
    options.calSeconds = 3;
    options.clock = clock.function();
    emu::MeterEmulator meter(options);
    meter.setPassword("4711", 3);
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());
    for (const QString& step : script) {
        if (step.startsWith('+')) {
            clock.offsetMs += step.mid(1).toLongLong() * 1000;
            continue;
        }
        QStringList parts = step.split(" => ");
        QCOMPARE(QString::fromStdString(client.transact(parts[0].toStdString())), parts[1]);
    }
}

void TestMeterEmulator::flowNoiseIsSmallAndSeeded() {
    // Every call builds a new meter, so the noise starts from the beginning of its seed's
    // sequence. That is what lets two runs with seed 7 be compared value for value.
    auto readings = [](std::uint32_t seed) {
        emu::Options options;
        options.seed = seed;
        emu::MeterEmulator meter(options);
        meter.start();
        LineClient client(meter.devicePath());
        QStringList values;
        // "R 000" is answered as "R 0 " and the value, so dropping four characters leaves the
        // number. A missing reply becomes an empty text, which converts to 0 and fails the limit
        // around 50.
        for (int i = 0; i < 5; ++i)
            values << QString::fromStdString(client.transact("R 000")).mid(4);
        return values;
    };
    QStringList first = readings(7);
    QCOMPARE(first.size(), 5);
    for (const QString& value : first)
        QVERIFY2(qAbs(value.toDouble() - 50.0) < 0.25 && value.contains('.'), qPrintable(value));
    // At least two readings must differ; a constant 50 would pass the limit and the repeat with
    // the same seed without having any noise.
    QCOMPARE(QSet<QString>(first.begin(), first.end()).size() > 1, true);
    QCOMPARE(readings(7), first);
    QVERIFY(readings(8) != first);
}

void TestMeterEmulator::faults_data() {
    // A column and QFETCH can carry this type because it is declared to Qt's meta-type system
    // above.
    QTest::addColumn<emu::Faults>("faults");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("expect"); // "none", "bad checksum", "junk", or the reply line
    QTest::addColumn<int>("minimumMs");
    emu::Faults silent;
    silent.silent = true;
    emu::Faults dropped;
    // A rate of 1.0 hits every request, which keeps these rows free of chance.
    dropped.dropRate = 1.0;
    emu::Faults nan;
    nan.nanParameters = {0, 12};
    emu::Faults muted;
    muted.mutedParameters = {22, 249};
    emu::Faults corrupt;
    corrupt.corruptRate = 1.0;
    emu::Faults junk;
    junk.junkRate = 1.0;
    emu::Faults split;
    split.splitRate = 1.0;
    split.splitPauseMs = 30;
    emu::Faults delayed;
    delayed.delayMs = 60;
    QTest::newRow("silent") << silent << 0 << "R 022"
                            << "none" << 0;
    QTest::newRow("every request dropped") << dropped << 0 << "R 022"
                                           << "none" << 0;
    QTest::newRow("NaN for the flow") << nan << 0 << "R 000"
                                      << "R 0 NaN" << 0;
    QTest::newRow("NaN for the temperature") << nan << 0 << "R 12"
                                             << "R 12 NaN" << 0;
    QTest::newRow("NaN only where chosen") << nan << 0 << "R 022"
                                           << "R 22 0" << 0;
    QTest::newRow("muted parameter") << muted << 0 << "R 022"
                                     << "none" << 0;
    QTest::newRow("muted set") << muted << 0 << "S 249 2"
                               << "none" << 0;
    QTest::newRow("others still answered") << muted << 0 << "R 036"
                                           << "R 36 1" << 0;
    QTest::newRow("wrong reply checksum") << corrupt << 0 << "R 022"
                                          << "bad checksum" << 0;
    QTest::newRow("junk before the reply") << junk << 0 << "R 022"
                                           << "junk" << 0;
    QTest::newRow("reply in two pieces") << split << 0 << "R 022"
                                         << "R 22 0" << 30;
    QTest::newRow("delayed reply") << delayed << 0 << "R 022"
                                   << "R 22 0" << 60;
    // 9 bytes at 1200 baud take 75 ms on the line.
    QTest::newRow("paced at 1200 baud") << emu::Faults{} << 1200 << "R 022"
                                        << "R 22 0" << 70;
}

void TestMeterEmulator::faults() {
    QFETCH(emu::Faults, faults);
    QFETCH(int, baud);
    QFETCH(QString, request);
    QFETCH(QString, expect);
    QFETCH(int, minimumMs);
    emu::Options options;
    options.baud = baud;
    emu::MeterEmulator meter(options);
    meter.setFaults(faults);
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());

    // Taken before the request is written, so the time measured includes the whole delay, pause or
    // pacing of the reply.
    auto sentAt = SteadyClock::now();
    client.request(request.toStdString());
    if (expect == "none") {
        // An unanswered request is still recorded. Waiting for that record ensures the meter has
        // dealt with it under the fault; clearing the faults earlier could let it be answered
        // normally. The next frame must then belong to the second request.
        QTRY_COMPARE(meter.requests().size(), std::size_t(1));
        meter.setFaults({});
        client.request("R 036");
        QCOMPARE(client.readFrame(), std::string("R 36 1\r6B"));
        return;
    }
    std::string frame = client.readFrame();
    auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - sentAt).count();
    QVERIFY2(tookMs >= minimumMs, qPrintable(QString::number(tookMs)));
    if (expect == "bad checksum") {
        // Only the checksum may be damaged: the line itself has to arrive intact, so that a client
        // can find the fault by the checksum alone.
        QCOMPARE(frame.substr(0, frame.find('\r')), std::string("R 22 0"));
        QVERIFY(!WellFramed(frame));
    } else if (expect == "junk") {
        auto start = frame.find("R 22 0\r");
        QVERIFY2(start != std::string::npos && start > 0, frame.c_str());
        // Junk containing a CR would look like the end of a frame and make readFrame stop early.
        // From the real start onward the reply must be whole and valid.
        QVERIFY(frame.substr(0, start).find('\r') == std::string::npos);
        QVERIFY(WellFramed(frame.substr(start)));
    } else {
        QVERIFY2(WellFramed(frame), frame.c_str());
        QCOMPARE(QString::fromStdString(frame.substr(0, frame.find('\r'))), expect);
    }
}

void TestMeterEmulator::transcriptRecordsBothDirections() {
    QTemporaryDir folder;
    std::string file = folder.filePath("transcript.txt").toStdString();
    emu::MeterEmulator meter;
    meter.setTranscriptFile(file);
    QVERIFY(meter.start());
    LineClient client(meter.devicePath());
    QCOMPARE(client.transact("R 022"), std::string("R 22 0"));
    QCOMPARE(client.transact("S 029 0.75", false), std::string("S 29 0.75"));

    // The request list holds bare lines without CR or checksum, while the transcript keeps the
    // bytes as they crossed the line. Two exchanges give four entries, received and sent by turns.
    QCOMPARE(meter.requests(), (std::vector<std::string>{"R 022", "S 029 0.75"}));
    auto entries = meter.transcript();
    QCOMPARE(entries.size(), std::size_t(4));
    using Direction = emu::TranscriptEntry::Direction;
    QCOMPARE(entries[0].direction, Direction::Received);
    QCOMPARE(entries[0].bytes, std::string("R 022\r4F"));
    QCOMPARE(entries[1].direction, Direction::Sent);
    QCOMPARE(entries[1].bytes, std::string("R 22 0\r6F"));
    QCOMPARE(entries[2].bytes, std::string("S 029 0.75\r"));
    QVERIFY(entries[1].when >= entries[0].when && entries[3].when >= entries[2].when);

    // Read while the meter is still running, so entries must reach the file as they are made and
    // not only at the stop. In the file the CR is written as a backslash and an r, which keeps an
    // entry on one line.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    QVERIFY2(text.str().find(" RX R 022\\r4F\n") != std::string::npos, text.str().c_str());
    QVERIFY2(text.str().find(" TX R 22 0\\r6F\n") != std::string::npos, text.str().c_str());

    meter.clearTranscript();
    QVERIFY(meter.requests().empty() && meter.transcript().empty());
}

void TestMeterEmulator::unplugAndReplugThroughTheLink() {
    QTemporaryDir folder;
    std::string link = folder.filePath("ttyMeter").toStdString();
    emu::MeterEmulator meter;
    QVERIFY(meter.start());
    QVERIFY(meter.makeLink(link));
    {
        LineClient client(link);
        QVERIFY(client.isOpen());
        QCOMPARE(client.transact("R 059"), std::string("R 59 NX2-TMF"));
        QVERIFY(!client.hungUp());

        meter.unplug();
        QVERIFY(meter.devicePath().empty());
        // Retried because hungUp looks only at the present moment and the hangup may take a little
        // while to reach this end.
        QTRY_VERIFY(client.hungUp());
        // No dangling link that a pty reusing the number would answer behind.
        QVERIFY(!QFileInfo(QString::fromStdString(link)).isSymLink());
    }
    // The old client is closed by now. Replugging restores the link by itself, without another
    // makeLink, and it must point to the device now served, whose path may differ from the old
    // one.
    QVERIFY(meter.replug());
    char target[256] = {};
    // readlink adds no terminating zero. The zeroed buffer and the one byte held back supply it.
    QVERIFY(::readlink(link.c_str(), target, sizeof target - 1) > 0);
    QCOMPARE(std::string(target), meter.devicePath());
    LineClient again(link);
    QVERIFY(again.isOpen());
    QCOMPARE(again.transact("R 059"), std::string("R 59 NX2-TMF"));

    meter.stop();
    QVERIFY(!QFileInfo(QString::fromStdString(link)).isSymLink());
}

void TestMeterEmulator::servesAnExistingDevice() {
    // A pty of the test's own stands in for a serial port; the test talks on its master side.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // Both calls must succeed before the other side of the pty can be opened by name, which
    // startOnDevice does below.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    char name[256] = {};
    QVERIFY(::ptsname_r(master, name, sizeof name) == 0);
    // The client now owns the master descriptor and closes it, so the test has no close of its
    // own.
    LineClient client(master);

    emu::MeterEmulator meter;
    std::string error;
    QVERIFY2(meter.startOnDevice(name, &error), error.c_str());
    QCOMPARE(meter.devicePath(), std::string(name));
    QCOMPARE(client.transact("R 106"), std::string("R 106 0"));
    meter.stop();
}

// Runs without a GUI application object, so these tests need no display.
QTEST_GUILESS_MAIN(TestMeterEmulator)
#include "tst_meter_emulator.moc"
