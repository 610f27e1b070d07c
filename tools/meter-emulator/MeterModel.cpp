/*
 * Keeps the meter's parameters as reply texts and works out those a running meter measures: flow,
 * temperature, currents, totals and status. Reading and writing first call advance, which carries
 * the total and elapsed time to the moment passed in, so the same seed, calls and times give the
 * same answers. A read takes a pinned text first, then a live value, then the stored text. Client
 * writes come through set, which can refuse them, while setValue also changes what a client may
 * not. Nothing here locks, so calls must be kept apart by the caller.
 */
#include "MeterModel.h"

#include "Protocol.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace emu {

namespace {

constexpr int ControlParameter = 57;
// One number holds both what to simulate and whether it runs: 134 is 128 + 4 + 2, so flow and
// temperature are both being simulated.
constexpr int SimulationStatus = 100;
constexpr int SimulationRunningBit = 128;
constexpr int SimulateFlowBit = 2;
constexpr int SimulateTemperatureBit = 4;
constexpr double MeasuredFlow = 50.0;         // in the meter's flow unit
constexpr double MeasuredTemperature = 21.46; // in the meter's temperature unit
constexpr double MeasuredCsv = 1.23456;       // sensor volts
// Divides a flow in SCFM to give normal cubic metres an hour: 50 becomes about 84.95.
constexpr double ScfmPerNm3h = 0.588577791;

// A meter as it leaves the factory: 2 in pipe, SCFM, Deg C, Psia, methane, Modbus at 9600 baud.
const std::pair<int, const char*> FactorySettings[] = {
    {4, "0"},         {14, "0"},         {16, "Tavrin Flow Instruments"},
    {17, "0"},        {18, "0"},         {19, "0"},
    {22, "0"},        {23, "V5.1,3.60"}, {24, "?"},
    {25, "100"},      {26, "0"},         {27, "100"},
    {28, "0"},        {29, "0.5"},       {30, "1000"},
    {31, "0"},        {32, "2.000000"},  {33, "03/15/2024"},
    {34, "NX104233"}, {35, "14.696"},    {36, "1"},
    {37, "21.11"},    {38, "1"},         {39, "1"},
    {40, "0.5"},      {41, "1.0"},       {42, "1111"},
    {43, "0.7168"},   {44, "200"},       {45, "25.0"},
    {46, "30.0"},     {47, "1.0012"},    {48, "6553"},
    {49, "32768"},    {50, "6560"},      {51, "32760"},
    {52, "0"},        {53, "1"},         {54, "2"},
    {55, "3"},        {56, "0"},         {57, "0"},
    {58, "0"},        {59, "NX2-TMF"},   {100, "0"},
    {102, "100"},     {103, "5"},        {104, "60"},
    {105, "-10"},     {107, "0"},        {108, "0"},
    {109, "138.51"},  {110, "100.00"},   {111, "212"},
    {112, "32"},      {113, "108.43"},   {114, "1.0"},
    {115, "1.0"},     {116, "1.2040"},   {117, "2.34567"},
    {118, "0.01234"}, {119, "1.11111"},  {120, "190.123"},
    {121, "1"},       {122, "2"},        {123, "0"},
    {124, "0"},       {125, "1"},        {184, "60.0"},
    {185, "40.0"},    {222, "2"},        {231, "1.0"},
    {243, "1"},       {247, "5"},        {249, "0"},
    {266, "0.12"},    {268, "0"},        {270, "2"},
    {280, "1"},       {281, "127"},      {282, "Norix_FLOW"},
    {283, "1001"},    {300, "0.5"},      {391, "MB20417"},
    {392, "BB20933"}, {393, "SN31877"},  {419, "1"},
    {496, "60.0"},    {497, "40.0"},
};

// K-factor curves: velocity then correction in percent; the meter ends a curve at the first zero velocity.
const std::pair<double, double> CurvePoints[] = {{0.5, -1.5}, {1.0, -0.9}, {2.5, -0.4}, {5.0, 0.3},
                                                 {10.0, 0.8}, {20.0, 1.2}, {40.0, 1.5}};
const std::pair<double, double> OlderCurvePoints[] = {
    {0.6, -1.2}, {1.5, -0.6}, {4.0, 0.1}, {12.0, 0.7}, {30.0, 1.1}};
constexpr int CurveBase = 436;      // curves of firmware 3.5 and later
constexpr int OlderCurveBase = 416; // curves of older firmware
// Each point takes two parameters, so the newer curve fills 436 to 475. The older one has room for
// ten points before it would run into the newer.
constexpr int CurvePointCount = 20;

bool IsTextParameter(int parameter) {
    static constexpr int Texts[] = {13, 16, 23, 33, 34, 42, 47, 59, 282, 391, 392, 393};
    return std::find(std::begin(Texts), std::end(Texts), parameter) != std::end(Texts);
}

// Codes are whole numbers: set rounds what it is given before storing it.
bool IsCodeParameter(int parameter) {
    static constexpr int Codes[] = {14,  17,  22,  28,  31,  36,  38,  39,  100, 107,
                                    108, 130, 222, 243, 247, 249, 280, 281, 283, 419};
    return (parameter >= 48 && parameter <= 57) || (parameter >= 121 && parameter <= 125) ||
           std::find(std::begin(Codes), std::end(Codes), parameter) != std::end(Codes);
}

long long Rounded(double value) {
    double r = std::nearbyint(value);
    if (!(r > static_cast<double>(LLONG_MIN) && r < static_cast<double>(LLONG_MAX)))
        return 0;
    return static_cast<long long>(r);
}

double Clamp(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

// Works bit by bit from the high end. Empty input leaves the starting value, 65535.
std::uint16_t Crc16(const std::string& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

} // namespace

// The splitmix64 generator: the state moves by a fixed step and only the output is mixed, so any
// seed will do, zero included.
std::uint64_t Random::next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the result can be 0 but never reaches 1.
double Random::uniform() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

MeterModel::MeterModel(std::uint32_t seed, int calSeconds, std::map<std::string, int> passwords,
                       Clock::time_point now)
    : passwords(std::move(passwords)), noise(seed), lastAdvance(now), total(12345.678), elapsedHours(250.0),
      calSeconds(calSeconds) {
    // Every parameter gets a text first, so one that is in no table reads as 0 rather than empty.
    for (auto& value : stored)
        value = "0";
    for (const auto& [parameter, value] : FactorySettings)
        stored[parameter] = value;
    // Fills the pairs 60/61 to 98/99, starting with 0.920 V and a flow of 3.50. A further point
    // would overwrite the simulation status at 100.
    for (int n = 1; n <= 20; ++n) {
        stored[58 + 2 * n] = FixedText(0.8 + 0.12 * n, 3);         // sensor volts of point n
        stored[59 + 2 * n] = FixedText(3.5 * std::pow(n, 1.6), 2); // flow of point n
    }
    for (int n = 0; n < CurvePointCount; ++n) {
        const auto count = std::size(CurvePoints);
        const auto olderCount = std::size(OlderCurvePoints);
        // Points beyond the table keep their zeros, and the first of these ends the curve.
        if (static_cast<std::size_t>(n) < count) {
            stored[CurveBase + 2 * n] = FixedText(CurvePoints[n].first, 3);
            stored[CurveBase + 2 * n + 1] = FixedText(CurvePoints[n].second, 2);
        }
        if (static_cast<std::size_t>(n) < olderCount && OlderCurveBase + 2 * n + 1 < CurveBase) {
            stored[OlderCurveBase + 2 * n] = FixedText(OlderCurvePoints[n].first, 3);
            stored[OlderCurveBase + 2 * n + 1] = FixedText(OlderCurvePoints[n].second, 2);
        }
    }
    // Further gases of a mix: shares 498..505 (none), component gas codes 506..513 (methane, CO2).
    for (int p = 498; p <= 505; ++p)
        stored[p] = "0.0";
    stored[506] = "0";
    stored[507] = "6";
    // Has to come last, since the checksum covers the settings stored above.
    stored[134] = crcText();
}

// A parameter in neither list counts as a real number, so a new text or code must be added to its
// list.
MeterModel::Kind MeterModel::kindOf(int parameter) {
    if (IsTextParameter(parameter))
        return Kind::Text;
    return IsCodeParameter(parameter) ? Kind::Code : Kind::Real;
}

bool MeterModel::isLive(int parameter) {
    static constexpr int Live[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 20, 21, 101, 106, 268};
    return std::find(std::begin(Live), std::end(Live), parameter) != std::end(Live);
}

// Binds only set. setValue can still change these, for instance the version in 23, which decides
// where the gas mix is looked up.
bool MeterModel::isReadOnly(int parameter) {
    static constexpr int Fixed[] = {16, 17, 23, 59, 134, 266, 391, 392, 393};
    return isLive(parameter) || std::find(std::begin(Fixed), std::end(Fixed), parameter) != std::end(Fixed);
}

void MeterModel::advance(Clock::time_point now) {
    // A time that has not moved on, or has gone back, adds nothing, so the total never falls
    // because of the clock.
    if (now <= lastAdvance)
        return;
    double seconds = std::chrono::duration<double>(now - lastAdvance).count();
    lastAdvance = now;
    // The whole gap counts at the flow in force now, so callers advance before they change
    // anything. At 50 a minute, 30 seconds add 25.
    total += flowRate() / 60.0 * seconds; // the flow unit is per minute
    elapsedHours += seconds / 3600.0;
}

// A text that does not start with a number counts as 0. The parameter is not checked here and must
// be in range.
double MeterModel::number(int parameter) const {
    return LeadingNumber(stored[parameter]).value_or(0.0);
}

bool MeterModel::simulating() const {
    return (Rounded(number(SimulationStatus)) & SimulationRunningBit) != 0;
}

bool MeterModel::simulates(int selectionBit) const {
    return simulating() && (Rounded(number(SimulationStatus)) & selectionBit) != 0;
}

double MeterModel::pinnedNumber(int parameter, double otherwise) const {
    auto it = pinned.find(parameter);
    if (it == pinned.end())
        return otherwise;
    return LeadingNumber(it->second).value_or(0.0);
}

// Free of noise, so the total and the values worked out from it stay steady. A running simulation
// wins over a pinned flow here, though a read of parameter 0 still gives the pinned text.
double MeterModel::flowRate() const {
    if (simulates(SimulateFlowBit))
        return number(45);
    return pinnedNumber(0, MeasuredFlow);
}

double MeterModel::temperature() const {
    if (simulates(SimulateTemperatureBit))
        return number(46);
    return pinnedNumber(12, MeasuredTemperature);
}

// Built afresh from the limits on each call, so a bit goes out as soon as its cause does. A value
// equal to its limit raises nothing; with the factory settings the word is 0.
int MeterModel::statusWord() const {
    int status = 0;
    double flow = flowRate();
    double temp = temperature();
    if (flow > number(102))
        status |= 1 << 1;
    if (flow < number(103))
        status |= 1 << 2;
    if (temp > number(104))
        status |= 1 << 3;
    if (temp < number(105))
        status |= 1 << 4;
    long long gas = Rounded(number(28));
    if (gas == 250 || gas == 9) {
        // Firmware 5 and later keep the mix in 496/497, older firmware in 184/185.
        const std::string& version = stored[23];
        auto v = version.find('V');
        // Takes the number after the V: "V5.1,3.60" gives 5.1 and so 496. A version without one
        // counts as 0 and uses the older place.
        double firmware = v == std::string::npos ? 0.0 : LeadingNumber(version.substr(v + 1)).value_or(0.0);
        int base = firmware >= 5.0 ? 496 : 184;
        // Rounded to hundredths first, so shares such as 33.33 and 66.67 are not reported for a
        // tiny error in binary fractions.
        double sum = std::round((number(base) + number(base + 1)) * 100.0) / 100.0;
        if (sum != 100.0)
            status |= 1 << 6;
    }
    if (simulating())
        status |= 1 << 8;
    return status;
}

// The bits in this table must match those set by statusWord. A status of 260 has bits 2 and 8 and
// reads "Flow Low, Simulation".
std::string MeterModel::errorLogText() const {
    static const std::pair<int, const char*> Texts[] = {{1, "Flow High"}, {2, "Flow Low"}, {3, "Temp High"},
                                                        {4, "Temp Low"},  {6, "Gas Mix"},  {8, "Simulation"}};
    int status = statusWord();
    std::string text;
    for (const auto& [bit, name] : Texts) {
        if (status & (1 << bit))
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text.empty() ? "None" : text;
}

std::string MeterModel::crcText() const {
    std::string data;
    for (int p = 0; p < ParameterCount; ++p) {
        // Left out are values that change without a setting being changed, such as the access
        // level in 17, and 134, which holds the result itself.
        if (isLive(p) || p == 17 || p == 24 || p == ControlParameter || p == 134 || p == 266)
            continue;
        data += std::to_string(p) + '=' + stored[p] + '\n';
    }
    return std::to_string(Crc16(data));
}

// Counts whole seconds gone: from 180 it shows 180 for the first second, then 179. Reaching the
// end clears the start time, so reading it can change the model.
int MeterModel::calCountdown(Clock::time_point now) {
    if (!calStarted)
        return 0;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *calStarted).count();
    long long left = calSeconds - seconds;
    if (left <= 0) {
        calStarted.reset();
        return 0;
    }
    return static_cast<int>(left);
}

// Reached only for parameters that are not pinned. The noisy ones draw a number at each read, so
// the order of reads decides what later reads show.
std::string MeterModel::liveValue(int parameter, Clock::time_point now) {
    switch (parameter) {
    case 0:
        if (simulates(SimulateFlowBit))
            return FixedText(flowRate(), 3);
        return FixedText(MeasuredFlow + noise.between(-0.2, 0.2), 3);
    case 1:
        return std::to_string(31250 + Rounded(noise.between(-40, 40)));
    case 2:
        return std::to_string(31248 + Rounded(noise.between(-10, 10)));
    case 3:
        return std::to_string(27480 + Rounded(noise.between(-30, 30)));
    case 5:
        return std::to_string(18512 + Rounded(noise.between(-20, 20)));
    case 6:
        // Goes up by one at each read and returns to 0 after 65535.
        return std::to_string(++comCheck & 0xFFFF);
    case 7: // mass flow in kg/hr from the standard volume flow and the gas density
        // With factory settings, 84.95 normal cubic metres an hour times 0.7168 gives 60.89.
        return FixedText(flowRate() / ScfmPerNm3h * number(43), 2);
    case 8: { // velocity in m/hr through the pipe, whose size is in inches
        // A 2 inch pipe is 0.0508 m across, so a flow of 50 moves at roughly 41,900 m/hr. A pipe
        // size of 0 gives 0 instead of a division by zero.
        double diameter = number(32) * 0.0254;
        double area = diameter * diameter * 3.14159 / 4.0;
        return FixedText(area > 0.0 ? flowRate() / ScfmPerNm3h / area : 0.0, 3);
    }
    case 9: { // 4-20 mA channel 1: flow or temperature over the range 26 (4 mA) to 25 (20 mA)
        double measured = Rounded(number(31)) == 1 ? temperature() : flowRate();
        double span = number(25) - number(26);
        // A flow of 50 over 0 to 100 gives 12 mA, and 150 would give 28, which is held at 20.5. An
        // empty range gives 4 mA instead of dividing by zero.
        double ma = span != 0.0 ? 4.0 + 16.0 * (measured - number(26)) / span : 4.0;
        return FixedText(Clamp(ma, 3.8, 20.5), 3);
    }
    case 10: { // 4-20 mA channel 2: temperature from 0 to parameter 27
        double span = number(27);
        double ma = span != 0.0 ? 4.0 + 16.0 * temperature() / span : 4.0;
        return FixedText(Clamp(ma, 3.8, 20.5), 3);
    }
    case 11: {
        double maxFlow = number(44);
        // Parameter 30 is the frequency at the full flow in 44: 1000 * 50 / 200 is 250 Hz. The
        // limit below lets it go a tenth above full scale.
        double hz = maxFlow != 0.0 ? number(30) * flowRate() / maxFlow : 0.0;
        return FixedText(Clamp(hz, 0.0, number(30) * 1.1), 2);
    }
    case 12:
        if (simulates(SimulateTemperatureBit))
            return FixedText(temperature(), 2);
        return FixedText(MeasuredTemperature + noise.between(-0.02, 0.02), 2);
    case 13:
        return errorLogText();
    case 15:
        return FixedText(MeasuredCsv + noise.between(-0.00004, 0.00004), 5);
    case 20:
        return FixedText(total, 3);
    case 21:
        return FixedText(elapsedHours, 4);
    case 101:
        return FixedText(temperature() + 273.15, 2);
    case 106:
        return std::to_string(statusWord());
    case 268:
        return std::to_string(calCountdown(now));
    default:
        return stored[parameter];
    }
}

// The totals move on even when the value asked for is pinned. A number outside the store answers
// "0".
std::string MeterModel::read(int parameter, Clock::time_point now) {
    if (parameter < 0 || parameter >= ParameterCount)
        return "0";
    advance(now);
    if (auto it = pinned.find(parameter); it != pinned.end())
        return it->second;
    if (isLive(parameter))
        return liveValue(parameter, now);
    return stored[parameter];
}

// Carries out a command written to parameter 57; one that is not listed changes nothing else.
void MeterModel::control(int command, Clock::time_point now) {
    switch (command) {
    case 2: // reset total and elapsed time
        total = 0.0;
        elapsedHours = 0.0;
        // A pinned total or time would hide the reset, so the pins go as well.
        pinned.erase(20);
        pinned.erase(21);
        break;
    case 3:
        stored[SimulationStatus] = std::to_string(Rounded(number(SimulationStatus)) | SimulationRunningBit);
        break;
    case 4:
        stored[SimulationStatus] = std::to_string(Rounded(number(SimulationStatus)) & ~SimulationRunningBit);
        break;
    // The stored checksum changes only here after start-up, so settings written since then do not
    // show in it until this command comes.
    case 159:
        stored[134] = crcText();
        break;
    case 173:
        calStarted = now;
        pinned.erase(268);
        break;
    case 174:
        calStarted.reset();
        pinned.erase(268);
        break;
    default:
        break;
    }
}

// Returns the text for the reply: the new value, or the old one when the write is refused, which
// is how a client can tell.
std::string MeterModel::set(int parameter, const std::string& value, Clock::time_point now) {
    if (parameter < 0 || parameter >= ParameterCount)
        return "0";
    advance(now);
    if (parameter == 24) {
        std::string password = value;
        while (!password.empty() && password.back() == ' ')
            password.pop_back();
        auto it = passwords.find(password);
        // An unknown password sets level 0, so a wrong try also takes away access gained before.
        stored[17] = std::to_string(it == passwords.end() ? 0 : it->second);
        return stored[24]; // the meter never tells its password
    }
    if (isReadOnly(parameter))
        return read(parameter, now);
    if (kindOf(parameter) == Kind::Text) {
        stored[parameter] = value;
        return stored[parameter];
    }
    std::string matched;
    auto number = LeadingNumber(value, &matched);
    if (!number)
        return stored[parameter]; // refused: the old value stays
    if (parameter == ControlParameter) {
        long long command = Rounded(*number);
        stored[parameter] = std::to_string(command);
        control(static_cast<int>(command), now);
    } else if (parameter == SimulationStatus) {
        // Only the selection is written; whether a simulation runs is the meter's own business.
        long long running = Rounded(this->number(SimulationStatus)) & SimulationRunningBit;
        // Writing 134 while nothing runs stores 6, and writing 2 during a run stores 130.
        stored[parameter] = std::to_string((Rounded(*number) & ~SimulationRunningBit) | running);
    } else if (kindOf(parameter) == Kind::Code) {
        stored[parameter] = std::to_string(Rounded(*number));
    } else {
        // The matched text is kept rather than formatted anew, so a client reads back the digits
        // it sent.
        stored[parameter] = matched;
    }
    return stored[parameter];
}

// Stores the text as given, without checking that it is a number, and also changes parameters that
// a client may only read.
void MeterModel::setValue(int parameter, const std::string& value, Clock::time_point now) {
    if (parameter < 0 || parameter >= ParameterCount)
        return;
    advance(now);
    // Writing these two has effects beyond the store, a login or a command, so they take the same
    // way as a client's write.
    if (parameter == 24 || parameter == ControlParameter) {
        set(parameter, value, now);
        return;
    }
    if (!isLive(parameter)) {
        stored[parameter] = value;
        return;
    }
    // The pin holds the text that is read. For 20 and 21 the running figure is set as well, so
    // after resumeLive they go on from the pinned value plus what has flowed or passed since.
    pinned[parameter] = value;
    if (parameter == 20)
        total = LeadingNumber(value).value_or(0.0);
    if (parameter == 21)
        elapsedHours = LeadingNumber(value).value_or(0.0);
}

// Advancing first counts the time up to now at the pinned flow, before the measured one returns. A
// parameter that is not pinned is left as it is.
void MeterModel::resumeLive(int parameter, Clock::time_point now) {
    advance(now);
    pinned.erase(parameter);
}

} // namespace emu
