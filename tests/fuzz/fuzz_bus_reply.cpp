// The serial bus window's replies: bus type, baud and parity codes read from the meter, and the
// baud code written back for a list position.
#include "FuzzSupport.h"

#include "core/configuration/BusSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int position = input.ConsumeIntegralInRange(-1, 10);
    const QString reply = LatinText(input.ConsumeRemainingBytesAsString());

    const int code = BusReplyCode(reply);
    FUZZ_CHECK(code >= 0 && code <= 9);
    const long long whole = BusReplyWholeNumber(reply);
    const int baudPosition = BaudPositionOfCode(whole);
    FUZZ_CHECK(baudPosition >= -1 && baudPosition < BaudEntries().size());
    const int parityPosition = ParityPositionOfCode(whole);
    FUZZ_CHECK(parityPosition >= -1 && parityPosition < ParityEntries().size());
    // The window keeps the bus type as an int, as read.
    const int busMode = static_cast<int>(whole);
    const BusVisibility shown = VisibilityForBusMode(busMode);
    FUZZ_CHECK(shown.address == AddressParameter(busMode).has_value());
    if (const std::optional<int> sent = BaudCodeToSend(busMode, position)) {
        FUZZ_CHECK(*sent >= 0 && *sent < static_cast<int>(BaudCodeTable.size()));
        if (busMode == BusType::Modbus)
            FUZZ_CHECK(*sent <= 4);
        if (busMode == BusType::Bacnet)
            FUZZ_CHECK(*sent < 2 || *sent > 4);
    }
    return 0;
}
