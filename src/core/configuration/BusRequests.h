// What the serial bus window says to the meter: a bus setting written and settled, and a bus
// setting read. The window shows the meter's reply to the read, never the value it sent.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class MeterLink;

// "S nnn value", settled.
void SetBusSetting(MeterLink& link, int parameter, const QString& value);
// "R nnn"; false and an empty reply when no valid reply came.
bool ReadBusSetting(MeterLink& link, int parameter, QString& reply);

// What the serial bus window shows once loaded, as the meter told it.
struct BusReadout {
    bool typeRead = false; // the meter answered the bus type read
    int busMode = 0;       // the first digit of the bus type's value field
    bool baudRead = false; // without it the rest is not read: the meter has no bus port to show
    int baudCode = 0;
    int parityCode = 0;
    std::optional<long long> address; // read for Modbus, BACnet and HART only
    // BACnet only, each the reply's value field as it came. The ID is read from the BACnet
    // address, while its edit sets parameter 283.
    QString maxMaster;
    QString id;
    QString name;
};
// The window's load: bus type, baud, parity, the address of the bus type and the BACnet fields.
// `gone` is asked after every read; nothing when it said yes.
std::optional<BusReadout> ReadBusSettings(MeterLink& link, const std::function<bool()>& gone);
