/*
 * Turns the meter's reply to the status request into the panel's alarm lines. A failed read, a
 * reply of no alarm and a value that is not a number each return early with one line. Otherwise
 * the value is taken as a bit field and the texts are gathered from bit 0 upward.
 */
#include "core/app/Alarms.h"

#include "core/tables/NumberText.h"

#include <array>
#include <cstdint>

namespace {
// The index is the bit number, so the order is fixed: moving an entry gives its text to another
// alarm.
const std::array<QString, 15> BitTexts{
    QStringLiteral("System Initializing"),
    QStringLiteral("Flow is over high limit"),
    QStringLiteral("Flow is below low limit"),
    QStringLiteral("Temperature is over high limit"),
    QStringLiteral("Temperature is below low limit"),
    QStringLiteral("Sensor is out of range"),
    QStringLiteral("Gas mix is not 100%"),
    QStringLiteral("Check settings"),
    QStringLiteral("In simulation mode"),
    QStringLiteral("Frequency output is out of range"),
    QStringLiteral("4-20 mA flow rate is out of range"),
    QStringLiteral("4-20 mA temperature is out of range"),
    QStringLiteral("Meter is Busy"),
    QStringLiteral("Sensor Bridge Shutdown"),
    QStringLiteral("Corrupted Database Error"),
};
constexpr int PanelLines = 4;
} // namespace

AlarmPanel DecodeStatusReply(const QString& reply, bool read) {
    AlarmPanel panel;
    if (!read) {
        panel.lines << QStringLiteral("No response");
        panel.keepOthers = true;
        return panel;
    }
    if (reply == QLatin1String("R 106 0") || reply.contains(QLatin1String("None"))) {
        panel.lines << QStringLiteral("No alarms");
        panel.none = true;
        return panel;
    }
    // "R 106" is five characters, so the value keeps the blank before it.
    const QString value = reply.mid(5);
    if (!IsNumericText(value)) {
        panel.lines << QStringLiteral("Unknown alarm");
        return panel;
    }
    // The word is a 32-bit integer on the meter's side.
    const auto word =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(RoundHalfEven(ValueOfText(value))));
    if (word == 0) {
        // "R 106 00", "R 106 0.0": no bit set is no alarm, however the meter writes it.
        panel.lines << QStringLiteral("No alarms");
        panel.none = true;
        return panel;
    }
    // A word of 5 has bits 0 and 2 set and gives "System Initializing", then "Flow is below low
    // limit".
    for (int bit = 0; bit < static_cast<int>(BitTexts.size()); ++bit)
        if (word & (1 << bit))
            panel.lines << BitTexts[static_cast<std::size_t>(bit)];
    // Any bit from 15 up, the sign bit of a negative word included.
    if (static_cast<std::uint32_t>(word) >= 32768u)
        panel.lines << QStringLiteral("Error Detected with Total");
    // Lines go from the end, so low bits win: with bits 0 to 3 and bit 15 set, the total error is
    // the line lost.
    while (panel.lines.size() > PanelLines)
        panel.lines.removeLast();
    return panel;
}
