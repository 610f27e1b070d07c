// What a parameter read makes of the meter's reply: the unit codes of the unit refresh, then the
// value field formatted with a display channel's pattern and unit, or kept as sent for a text
// parameter.
#include "FuzzSupport.h"

#include "core/link/ReplyText.h"
#include "core/tables/ParameterDictionary.h"

namespace {

struct Tables {
    UnitTables units;
    ParameterTables parameters;
    Tables() { FillUnitTablesAndDictionary(units, parameters); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tables tables;
    FuzzedDataProvider input(data, size);

    UnitState units;
    const QString flowReply = LatinText(input.ConsumeRandomLengthString(30));
    const QString temperatureReply = LatinText(input.ConsumeRandomLengthString(30));
    const QString pressureReply = LatinText(input.ConsumeRandomLengthString(30));
    ApplyFlowUnitCode(units, tables.units, ReplyUnitCode(flowReply));
    ApplyTemperatureUnitCode(units, tables.units, ReplyUnitCode(temperatureReply));
    ApplyPressureUnitCode(units, tables.units, ReplyUnitCode(pressureReply));
    FUZZ_CHECK(units.FlowUnitPosition >= 0 && units.FlowUnitPosition < FlowUnitCount);
    if (UnitCodeToPosition(ReplyUnitCode(flowReply)))
        FUZZ_CHECK(units.FlowUnitText == FlowUnitName(tables.units, units.FlowUnitPosition));

    const int parameter = input.ConsumeIntegralInRange(-1, 800);
    const int channel = input.ConsumeIntegralInRange(-1, 31);
    const QString reply = LatinText(input.ConsumeRemainingBytesAsString());
    const QString text = ReplyDisplayText(tables.parameters, units, reply, parameter, channel);
    if (!IsTextParameter(tables.parameters, parameter))
        FUZZ_CHECK(!text.isEmpty());
    return 0;
}
