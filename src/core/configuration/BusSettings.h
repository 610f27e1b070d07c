// The meter's field-bus settings as the serial bus window shows them: bus types, baud codes,
// parity codes, which boxes each bus type shows and which parameter holds its address. Pure.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace BusParameter {
inline constexpr int BusType = 125;
inline constexpr int Baud = 121;
inline constexpr int Parity = 122;
inline constexpr int ModbusAddress = 39;
inline constexpr int BacnetAddress = 280;
inline constexpr int BacnetMaxMaster = 281;
inline constexpr int BacnetName = 282;
inline constexpr int BacnetId = 283;
inline constexpr int HartAddress = 419;
} // namespace BusParameter

// Bus type codes of parameter 125.
namespace BusType {
inline constexpr int None = 0;
inline constexpr int Modbus = 1;
inline constexpr int Hart = 4;
inline constexpr int Bacnet = 5;
} // namespace BusType

// The baud list, slowest first, and the meter's code for each position. The table is its own
// inverse: the position of code c is the table's entry at position c.
const QStringList& BaudEntries();
inline constexpr std::array<int, 9> BaudCodeTable{4, 3, 2, 1, 0, 5, 6, 7, 8};

const QStringList& ParityEntries();

// The list position showing a baud or parity code, or -1 when the list has no entry for it.
int BaudPositionOfCode(long long code);
int ParityPositionOfCode(long long code);

// The code written for the chosen baud position: Modbus runs at 19200 at most, BACnet at 9600 at
// least. Nothing for another bus type or for no position.
std::optional<int> BaudCodeToSend(int busMode, int position);

// What the window shows for a bus type; the bus type list is always shown.
struct BusVisibility {
    bool baud = false;
    bool parity = false;
    bool address = false;
    bool bacnet = false; // Max_Master, ID and Name
    bool operator==(const BusVisibility&) const = default;
};
BusVisibility VisibilityForBusMode(int busMode);

// The parameter of the address box for a bus type; nothing for a meter without a bus.
std::optional<int> AddressParameter(int busMode);

// The reply's value field: the text after its second blank (empty without one).
QString BusReplyValueField(const QString& reply);
// The number formed by the value field's first character alone (0 when it is no digit).
int BusReplyCode(const QString& reply);
// The value field's number rounded to a whole number (0 when it holds none).
long long BusReplyWholeNumber(const QString& reply);
