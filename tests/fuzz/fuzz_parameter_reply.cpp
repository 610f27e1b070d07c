// What a parameter read makes of the meter's reply, built from the same pieces as the typed reads:
// the unit codes of the unit refresh, then the value field formatted with a display channel's
// pattern and unit, or kept as sent for a text parameter.
#include "FuzzSupport.h"

#include "configuration/ConfigScreenRules.h"
#include "tables/NumberText.h"
#include "tables/ParameterDictionary.h"

namespace {

struct Tables {
    UnitTables units;
    ParameterTables parameters;
    Tables() { FillUnitTablesAndDictionary(units, parameters); }
};

// The unit refresh reads its code from the reply's sixth and seventh characters.
int CodeOf(const QString& reply) {
    return static_cast<int>(RoundHalfEven(ValueOfText(reply.mid(5, 2))));
}

QString DisplayText(const Tables& tables, const UnitState& units, const QString& reply, int parameter,
                    int channel) {
    const QString value = ReplyValueField(reply);
    if (IsTextParameter(tables.parameters, parameter))
        return value;
    const DisplayChannel& display = DisplayChannelEntry(tables.parameters, channel);
    const double number = ValueOfText(value);
    QString text = display.FormatPattern.isEmpty() ? PlainNumberText(number)
                                                   : FormatNumber(number, display.FormatPattern);
    if (display.UnitKind >= 1 && display.UnitKind <= 7)
        text += u' ' + UnitTextForKind(display.UnitKind, units,
                                       DictionaryEntry(tables.parameters, channel).UnitText);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tables tables;
    FuzzedDataProvider input(data, size);

    UnitState units;
    const QString flowReply = LatinText(input.ConsumeRandomLengthString(30));
    const QString temperatureReply = LatinText(input.ConsumeRandomLengthString(30));
    const QString pressureReply = LatinText(input.ConsumeRandomLengthString(30));
    ApplyFlowUnitCode(units, tables.units, CodeOf(flowReply));
    ApplyTemperatureUnitCode(units, tables.units, CodeOf(temperatureReply));
    ApplyPressureUnitCode(units, tables.units, CodeOf(pressureReply));
    FUZZ_CHECK(units.FlowUnitPosition >= 0 && units.FlowUnitPosition < FlowUnitCount);
    if (UnitCodeToPosition(CodeOf(flowReply)))
        FUZZ_CHECK(units.FlowUnitText == FlowUnitName(tables.units, units.FlowUnitPosition));

    const int parameter = input.ConsumeIntegralInRange(-1, 800);
    const int channel = input.ConsumeIntegralInRange(-1, 31);
    const QString reply = LatinText(input.ConsumeRemainingBytesAsString());
    const QString text = DisplayText(tables, units, reply, parameter, channel);
    if (!IsTextParameter(tables.parameters, parameter))
        FUZZ_CHECK(!text.isEmpty());
    return 0;
}
