/*
 * Builds the "S nnn value" and "R nnn" requests for the meter's bus settings and gathers the
 * replies that fill the serial bus window. The load goes in a fixed order, since the bus type read
 * first decides which address parameter is asked and whether the BACnet fields follow. One reply
 * string serves the reads in turn, so each reply is decoded before the next request.
 */
#include "core/configuration/BusRequests.h"

#include "core/configuration/BusSettings.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"

void SetBusSetting(MeterLink& link, int parameter, const QString& value) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S ") + ThreeDigitNumber(parameter) + QLatin1Char(' ') + value +
                               QLatin1Char('\r'),
                           reply);
}

bool ReadBusSetting(MeterLink& link, int parameter, QString& reply) {
    return link.Transact(QStringLiteral("R ") + ThreeDigitNumber(parameter) + QLatin1Char('\r'), reply);
}

std::optional<BusReadout> ReadBusSettings(MeterLink& link, const std::function<bool()>& gone) {
    BusReadout bus;
    QString reply;
    bus.typeRead = ReadBusSetting(link, BusParameter::BusType, reply);
    if (gone())
        return std::nullopt;
    // An unanswered read leaves the reply empty, which gives mode 0, BusType::None, so the address
    // and BACnet reads below are skipped.
    bus.busMode = BusReplyCode(reply);
    bus.baudRead = ReadBusSetting(link, BusParameter::Baud, reply);
    if (gone())
        return std::nullopt;
    if (!bus.baudRead)
        return bus;
    bus.baudCode = BusReplyCode(reply);
    ReadBusSetting(link, BusParameter::Parity, reply);
    if (gone())
        return std::nullopt;
    bus.parityCode = BusReplyCode(reply);
    if (const std::optional<int> parameter = AddressParameter(bus.busMode)) {
        ReadBusSetting(link, *parameter, reply);
        if (gone())
            return std::nullopt;
        bus.address = BusReplyWholeNumber(reply);
    }
    if (bus.busMode == BusType::Bacnet) {
        // The pointers lead into the local readout, so each pass of the loop fills one of its
        // texts in place.
        const std::pair<int, QString*> fields[] = {{BusParameter::BacnetMaxMaster, &bus.maxMaster},
                                                   {BusParameter::BacnetAddress, &bus.id},
                                                   {BusParameter::BacnetName, &bus.name}};
        for (const auto& [parameter, text] : fields) {
            ReadBusSetting(link, parameter, reply);
            if (gone())
                return std::nullopt;
            *text = BusReplyValueField(reply);
        }
    }
    return bus;
}
