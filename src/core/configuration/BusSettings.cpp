/*
 * Holds the bus window's lists and decisions as functions of their arguments alone: codes to list
 * positions and back, the boxes and address parameter for each bus type, and the cutting of a
 * reply into its value. The lists, the code table and the meter's codes depend on each other's
 * order, so an entry moved in one of them shows or sends a wrong setting.
 */
#include "core/configuration/BusSettings.h"

#include "core/tables/NumberText.h"

const QStringList& BaudEntries() {
    static const QStringList entries{
        QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
        QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
        QStringLiteral("57600"), QStringLiteral("76800"), QStringLiteral("115200")};
    return entries;
}

const QStringList& ParityEntries() {
    static const QStringList entries{QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("None")};
    return entries;
}

int BaudPositionOfCode(long long code) {
    if (code < 0 || code >= static_cast<long long>(BaudCodeTable.size()))
        return -1;
    return BaudCodeTable[static_cast<std::size_t>(code)];
}

int ParityPositionOfCode(long long code) {
    // Parity codes are the list positions themselves: code 1 shows Even, and code 3 gives -1.
    if (code < 0 || code >= ParityEntries().size())
        return -1;
    return static_cast<int>(code);
}

std::optional<int> BaudCodeToSend(int busMode, int position) {
    if (position < 0 || position >= static_cast<int>(BaudCodeTable.size()))
        return std::nullopt;
    // A rate outside the bus type's range is moved to its limit. Position 8, 115200, is code 8 and
    // goes to a Modbus meter as 0, 19200; position 0, 1200, is code 4 and goes to a BACnet meter
    // as 1, 9600.
    const int code = BaudCodeTable[static_cast<std::size_t>(position)];
    switch (busMode) {
    case BusType::Modbus:
        return code > 4 ? 0 : code;
    case BusType::Bacnet:
        return code >= 2 && code <= 4 ? 1 : code;
    default:
        return std::nullopt;
    }
}

BusVisibility VisibilityForBusMode(int busMode) {
    switch (busMode) {
    case BusType::Modbus:
        return {.baud = true, .parity = true, .address = true, .bacnet = false};
    case BusType::Bacnet:
        return {.baud = true, .parity = false, .address = true, .bacnet = true};
    case BusType::Hart:
        return {.baud = false, .parity = false, .address = true, .bacnet = false};
    default:
        return {};
    }
}

std::optional<int> AddressParameter(int busMode) {
    switch (busMode) {
    case BusType::Modbus:
        return BusParameter::ModbusAddress;
    case BusType::Bacnet:
        return BusParameter::BacnetAddress;
    case BusType::Hart:
        return BusParameter::HartAddress;
    default:
        return std::nullopt;
    }
}

QString BusReplyValueField(const QString& reply) {
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    // The search counts single blanks: "R 121 4" gives "4", while a reply with one blank gives an
    // empty field.
    const qsizetype second = reply.indexOf(QLatin1Char(' '), first + 1);
    return second < 0 ? QString() : reply.mid(second + 1);
}

int BusReplyCode(const QString& reply) {
    const QString field = BusReplyValueField(reply);
    if (field.isEmpty() || field[0] < QLatin1Char('0') || field[0] > QLatin1Char('9'))
        return 0;
    return field[0].unicode() - u'0';
}

long long BusReplyWholeNumber(const QString& reply) {
    return RoundHalfEven(ValueOfText(BusReplyValueField(reply)));
}
