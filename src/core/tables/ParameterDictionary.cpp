/*
 * Holds the built-in descriptions of the meter's parameters and display channels and answers
 * lookups on them. FillUnitTablesAndDictionary copies the constant rows into the caller's
 * ParameterTables, and it has to run before the lookups can return those descriptions.
 * DictionaryEntry and DisplayChannelEntry then give a row by number, falling back to a shared
 * empty row outside the table, and IsTextParameter builds on the first of them. UnitTextForKind is
 * the last step for units: it turns a row's unit kind into the text in force in UnitState.
 * Parameter numbers and channel numbers are separate numberings.
 */
#include "core/tables/ParameterDictionary.h"

namespace {

// Plain pointers to literals let the whole table be constexpr; the conversion to QString happens
// when the tables are filled. A row has no number of its own, its position is the parameter
// number, so inserting or removing one in the middle renumbers every row behind it. `unitText`
// matters for UnitKindLiteral, as with "Kelvin" in slot 41; the other kinds take their text from
// UnitState.
struct ParameterRow {
    const char* name;
    const char* formatCode;
    int unitKind;
    const char* unitText;
};

// Slot n describes meter parameter n.
constexpr std::array<ParameterRow, 138> ParameterRows{{
    {"Flow", "%f", UnitKindFlow, ""},                  // 0
    {"FloAvgCnt", "%f", UnitKindNone, ""},             // 1
    {"FloFltCnt", "%f", UnitKindNone, ""},             // 2
    {"TSV_AvgCnt", "%f", UnitKindNone, ""},            // 3
    {"Not used", "%f", UnitKindNone, ""},              // 4
    {"TSI_AvgCnt", "%f", UnitKindNone, ""},            // 5
    {"Dsp ComCheck", "%u", UnitKindNone, ""},          // 6
    {"FloVelEng", "%f", UnitKindNone, ""},             // 7
    {"FloVel_mhr", "%f", UnitKindLiteral, "m/hr"},     // 8
    {"Ma_420_ch1", "%f", UnitKindNone, ""},            // 9
    {"Ma_420_ch2", "%f", UnitKindNone, ""},            // 10
    {"Feq_value", "%f", UnitKindNone, ""},             // 11
    {"Gas_temp", "%f", UnitKindTemperature, ""},       // 12
    {"Errlog", "%s", UnitKindNone, ""},                // 13
    {"Not used", "%c", UnitKindNone, ""},              // 14
    {"Csv", "%f", UnitKindNone, ""},                   // 15
    {"Manufacture", "%s", UnitKindNone, ""},           // 16
    {"AccessLevel", "%c", UnitKindNone, ""},           // 17
    {"Tot_low", "%f", UnitKindNone, ""},               // 18
    {"Tot_Hi_Cnt", "%l", UnitKindNone, ""},            // 19
    {"Total", "%f", UnitKindTotal, ""},                // 20
    {"ElapsedTime[Hrs]", "%f", UnitKindNone, ""},      // 21
    {"FlowUnitCode", "%c", UnitKindNone, ""},          // 22
    {"Soft.Version", "%s", UnitKindNone, ""},          // 23
    {"AccessPswd", "%f", UnitKindNone, ""},            // 24
    {"mflo_20ma", "%f", UnitKindNone, ""},             // 25
    {"mflo_4ma", "%f", UnitKindNone, ""},              // 26
    {"temp_20ma", "%f", UnitKindNone, ""},             // 27
    {"temp_4ma", "%f", UnitKindNone, ""},              // 28
    {"zro_cutoff", "%f", UnitKindNone, ""},            // 29
    {"max_freq[Hz]", "%f", UnitKindNone, ""},          // 30
    {"RTD9_res", "%f", UnitKindNone, ""},              // 31
    {"pipe_id", "%c", UnitKindNone, ""},               // 32
    {"cal_date", "%s", UnitKindNone, ""},              // 33
    {"serial_nb", "%s", UnitKindNone, ""},             // 34
    {"ref_press", "%f", UnitKindPressure, ""},         // 35
    {"press_unit", "%c", UnitKindNone, ""},            // 36
    {"ref_temp", "%f", UnitKindTemperature, ""},       // 37
    {"ref_temp_unit", "%c", UnitKindNone, ""},         // 38
    {"loop_id", "%s", UnitKindNone, ""},               // 39
    {"filter", "%f", UnitKindNone, ""},                // 40
    {"gas_max_temp", "%f", UnitKindLiteral, "Kelvin"}, // 41
    {"password", "%s", UnitKindNone, ""},              // 42
    {"gas_dns1", "%f", UnitKindNone, ""},              // 43
    {"max_flow", "%f", UnitKindFlow, ""},              // 44
    {"Flow_Sim", "%f", UnitKindNone, ""},              // 45
    {"Temp_Sim", "%f", UnitKindNone, ""},              // 46
    {"ADC_fact", "%s", UnitKindNone, ""},              // 47
    {"Flo_4ma_cnt", "%u", UnitKindNone, ""},           // 48
    {"Flo_20ma_cnt", "%u", UnitKindNone, ""},          // 49
    {"Tmp_4ma_cnt", "%u", UnitKindNone, ""},           // 50
    {"Tmp_20ma_cnt", "%u", UnitKindNone, ""},          // 51
    {"dsp1l1", "%c", UnitKindNone, ""},                // 52
    {"dsp1l2", "%c", UnitKindNone, ""},                // 53
    {"dsp2l1", "%c", UnitKindNone, ""},                // 54
    {"dsp2l2", "%c", UnitKindNone, ""},                // 55
    {"AltDsp", "%c", UnitKindNone, ""},                // 56
    {"control", "%c", UnitKindNone, ""},               // 57
    {"Csv_Sim", "%f", UnitKindNone, ""},               // 58
    {"Model", "%s", UnitKindNone, ""},                 // 59
    {"volt 1", "%f", UnitKindLiteral, "volt"},         // 60
    {"flow 1", "%f", UnitKindLiteral, "M/Hr"},         // 61
    {"volt 2", "%f", UnitKindLiteral, "volt"},         // 62
    {"flow 2", "%f", UnitKindLiteral, "M/Hr"},         // 63
    {"volt 3", "%f", UnitKindLiteral, "volt"},         // 64
    {"flow 3", "%f", UnitKindLiteral, "M/Hr"},         // 65
    {"volt 4", "%f", UnitKindLiteral, "volt"},         // 66
    {"flow 4", "%f", UnitKindLiteral, "M/Hr"},         // 67
    {"volt 5", "%f", UnitKindLiteral, "volt"},         // 68
    {"flow 5", "%f", UnitKindLiteral, "M/Hr"},         // 69
    {"volt 6", "%f", UnitKindLiteral, "volt"},         // 70
    {"flow 6", "%f", UnitKindLiteral, "M/Hr"},         // 71
    {"volt 7", "%f", UnitKindLiteral, "volt"},         // 72
    {"flow 7", "%f", UnitKindLiteral, "M/Hr"},         // 73
    {"volt 8", "%f", UnitKindLiteral, "volt"},         // 74
    {"flow 8", "%f", UnitKindLiteral, "M/Hr"},         // 75
    {"volt 9", "%f", UnitKindLiteral, "volt"},         // 76
    {"flow 9", "%f", UnitKindLiteral, "M/Hr"},         // 77
    {"volt 10", "%f", UnitKindLiteral, "volt"},        // 78
    {"flow 10", "%f", UnitKindLiteral, "M/Hr"},        // 79
    {"volt 11", "%f", UnitKindLiteral, "volt"},        // 80
    {"flow 11", "%f", UnitKindLiteral, "M/Hr"},        // 81
    {"volt 12", "%f", UnitKindLiteral, "volt"},        // 82
    {"flow 12", "%f", UnitKindLiteral, "M/Hr"},        // 83
    {"volt 13", "%f", UnitKindLiteral, "volt"},        // 84
    {"flow 13", "%f", UnitKindLiteral, "M/Hr"},        // 85
    {"volt 14", "%f", UnitKindLiteral, "volt"},        // 86
    {"flow 14", "%f", UnitKindLiteral, "M/Hr"},        // 87
    {"volt 15", "%f", UnitKindLiteral, "volt"},        // 88
    {"flow 15", "%f", UnitKindLiteral, "M/Hr"},        // 89
    {"volt 16", "%f", UnitKindLiteral, "volt"},        // 90
    {"flow 16", "%f", UnitKindLiteral, "M/Hr"},        // 91
    {"volt 17", "%f", UnitKindLiteral, "volt"},        // 92
    {"flow 17", "%f", UnitKindLiteral, "M/Hr"},        // 93
    {"volt 18", "%f", UnitKindLiteral, "volt"},        // 94
    {"flow 18", "%f", UnitKindLiteral, "M/Hr"},        // 95
    {"volt 19", "%f", UnitKindLiteral, "volt"},        // 96
    {"flow 19", "%f", UnitKindLiteral, "M/Hr"},        // 97
    {"volt 20", "%f", UnitKindLiteral, "volt"},        // 98
    {"flow 20", "%f", UnitKindLiteral, "M/Hr"},        // 99
    {"sim_stat", "%c", UnitKindNone, ""},              // 100
    {"gas_temp_K", "%f", UnitKindNone, ""},            // 101
    {"HiFloLmt", "%f", UnitKindNone, ""},              // 102
    {"LoFloLmt", "%f", UnitKindNone, ""},              // 103
    {"HiTempLmt", "%f", UnitKindNone, ""},             // 104
    {"LoTempLmt", "%f", UnitKindNone, ""},             // 105
    {"Status", "%d", UnitKindNone, ""},                // 106
    {"input_sel", "%c", UnitKindNone, ""},             // 107
    {"output_sel", "%c", UnitKindNone, ""},            // 108
    {"RtdHiRes", "%f", UnitKindLiteral, "ohm"},        // 109
    {"RtdLoRes", "%f", UnitKindLiteral, "ohm"},        // 110
    {"RtdHiTemp_F", "%f", UnitKindLiteral, "Deg F"},   // 111
    {"RtdLoTemp_F", "%f", UnitKindLiteral, "Deg F"},   // 112
    {"Rx", "%f", UnitKindLiteral, "ohm"},              // 113
    {"Pulse/Unit", "%f", UnitKindNone, ""},            // 114
    {"Unit/Pulse", "%f", UnitKindNone, ""},            // 115
    {"Density#2", "%f", UnitKindNone, ""},             // 116
    {"Tsi_volt", "%f", UnitKindNone, ""},              // 117
    {"Tsi_cur", "%f", UnitKindNone, ""},               // 118
    {"Tsv_volt", "%f", UnitKindNone, ""},              // 119
    {"Tsi_res", "%f", UnitKindNone, ""},               // 120
    {"Baud code", "%c", UnitKindNone, ""},             // 121
    {"Parity code", "%c", UnitKindNone, ""},           // 122
    {"Data bit code", "%c", UnitKindNone, ""},         // 123
    {"Stop bit code", "%c", UnitKindNone, ""},         // 124
    {"Bus type", "%c", UnitKindNone, ""},              // 125
    {"Tsi_ratio", "%f", UnitKindNone, ""},             // 126
    {"RTD9_max_res", "%f", UnitKindNone, ""},          // 127
    {"RTD_ratio", "", UnitKindNone, ""},               // 128
    {"ADC24_cnt", "", UnitKindNone, ""},               // 129
    {"Tot2 low", "%c", UnitKindNone, ""},              // 130
    {"Tot2 cnt", "%l", UnitKindNone, ""},              // 131
    {"Tot3 low", "%f", UnitKindNone, ""},              // 132
    {"Tot3 cnt", "%l", UnitKindNone, ""},              // 133
    {"CRC", "%u", UnitKindNone, ""},                   // 134
    {"PwrC(1crv)", "%u", UnitKindNone, ""},            // 135
    {"TotE (1crv)", "%u", UnitKindNone, ""},           // 136
    {"K Factor %", "%f", UnitKindNone, ""},            // 137
}};

// Marks the end of the parameters the program knows; the slots after it stay empty.
constexpr int EndMarkerSlot = 138;

// The position is the channel number, which is not the parameter number: Total is channel 8 but
// parameter 20, and FloVelEng is channel 6 but parameter 7. The pattern is in the notation of
// FormatNumber, where "0.0" always writes one decimal, "0.#" writes it when it is not zero, and an
// empty pattern means PlainNumberText.
struct ChannelRow {
    int unitKind;
    const char* formatPattern;
};

// Channel c is laid out for the parameter named in its comment. A literal-unit channel takes its
// unit from dictionary slot c, which has none for every channel here: such values end in a blank.
constexpr std::array<ChannelRow, 21> ChannelRows{{
    {UnitKindFlow, "0.###"},          // 0  Flow
    {UnitKindNone, "0.#"},            // 1  FloAvgCnt
    {UnitKindNone, "0.#"},            // 2  FloFltCnt
    {UnitKindNone, "0.#"},            // 3  TSV_AvgCnt
    {UnitKindNone, "0.#"},            // 4  Not used
    {UnitKindNone, "0.#"},            // 5  TSI_AvgCnt
    {UnitKindVelocity, "0.#"},        // 6  FloVelEng
    {UnitKindLiteral, "0.#########"}, // 7  FloVel_mhr
    {UnitKindTotal, "0.###"},         // 8  Total
    {UnitKindLiteral, "0.####"},      // 9  Csv
    {UnitKindTemperature, "0.0"},     // 10 Gas_temp
    {UnitKindNone, ""},               // 11 Ma_420_ch1
    {UnitKindNone, ""},               // 12 Ma_420_ch2
    {UnitKindNone, ""},               // 13 Feq_value
    {UnitKindLiteral, "0.#"},         // 14 ElapsedTime[Hrs]
    {UnitKindNone, "0.#"},            // 15 gas_temp_K
    {UnitKindLiteral, "0.####"},      // 16 Tsi_volt
    {UnitKindLiteral, ""},            // 17 Tsi_cur
    {UnitKindLiteral, "0.####"},      // 18 Tsv_volt
    {UnitKindLiteral, "0.###"},       // 19 Tsi_res
    {UnitKindLiteral, "0.###"},       // 20 RTD9_res
}};

// In the order of the data logger's list: Csv, Flow, FloVel_mhr, Gas_temp, Total, ElapsedTime[Hrs].
constexpr std::array<int, 6> LoggedParameters{15, 0, 8, 12, 20, 21};

// Shared fallbacks for numbers outside the tables. They live at namespace scope because the
// lookups return references, which a local object could not outlive.
const DictionaryRow EmptyRow;
const DisplayChannel EmptyChannel;

} // namespace

// Brings both tables to their built-in state and can be called again at any time: the parameter
// side is rebuilt from the constants, so changes made to `parameters` since the last call are
// lost.
void FillUnitTablesAndDictionary(UnitTables& units, ParameterTables& parameters) {
    FillUnitTables(units);

    // Starting from a fresh object clears what an earlier fill or a caller left behind, including
    // the slots after the end marker, which nothing below writes.
    parameters = ParameterTables{};
    // Writes slots 0 to 137 by plain indexing, and the end marker goes to slot 138, so a freshly
    // constructed ParameterDictionary must already have at least 139 slots.
    for (std::size_t slot = 0; slot < ParameterRows.size(); ++slot) {
        const ParameterRow& row = ParameterRows[slot];
        // The values are matched by position, so their order has to follow DictionaryRow. Name and
        // format code are both texts, and swapping them would still compile.
        parameters.ParameterDictionary[slot] = {QString::fromLatin1(row.name),
                                                QString::fromLatin1(row.formatCode), row.unitKind,
                                                QString::fromLatin1(row.unitText)};
    }
    // Comes after the loop and sets the name alone; the other fields keep their defaults.
    // EndMarkerSlot has to equal the number of rows: with a 139th row and the marker still at 138,
    // this line would overwrite that new parameter's name with "END".
    parameters.ParameterDictionary[EndMarkerSlot].Name = QStringLiteral("END");

    // DisplayChannels likewise needs room for channels 0 to 20 from its construction. Channel 10,
    // for example, receives the temperature kind and "0.0", a pattern that writes 21.04 with one
    // decimal.
    for (std::size_t channel = 0; channel < ChannelRows.size(); ++channel) {
        parameters.DisplayChannels[channel] = {ChannelRows[channel].unitKind,
                                               QString::fromLatin1(ChannelRows[channel].formatPattern)};
    }
    // The order is kept, and the entries are parameter numbers, to be looked up with
    // DictionaryEntry: 15 is Csv there, while display channel 15 is gas_temp_K.
    parameters.LoggerParameters.assign(LoggedParameters.begin(), LoggedParameters.end());
}

// Accepts any number, so callers can pass one without checking it first. The reference points into
// `parameters`: it must not outlive that object, and a later fill changes the row behind it.
const DictionaryRow& DictionaryEntry(const ParameterTables& parameters, int parameter) {
    const auto& table = parameters.ParameterDictionary;
    // Three cases: 0 to 137 give a described parameter, 138 and the slots behind it give the
    // marker or an empty slot of the table itself, and a negative number or one past the table
    // gives EmptyRow.
    return parameter >= 0 && static_cast<std::size_t>(parameter) < table.size()
               ? table[static_cast<std::size_t>(parameter)]
               : EmptyRow;
}

// Same contract as DictionaryEntry, for channel numbers: the result belongs to `parameters`, or is
// EmptyChannel when the number is negative or past the table.
const DisplayChannel& DisplayChannelEntry(const ParameterTables& parameters, int channel) {
    const auto& table = parameters.DisplayChannels;
    return channel >= 0 && static_cast<std::size_t>(channel) < table.size()
               ? table[static_cast<std::size_t>(channel)]
               : EmptyChannel;
}

bool IsTextParameter(const ParameterTables& parameters, int parameter) {
    // Needs an exact "%s", so the version text in slot 23 counts while "%c" codes such as slot 22
    // do not; neither do slots 128 and 129, whose format code is empty. Going through
    // DictionaryEntry makes an out-of-range number harmless here.
    return DictionaryEntry(parameters, parameter).FormatCode == QLatin1String("%s");
}

// Looks the text up in `state` at each call, so a change of the meter's units shows at the next
// call without refilling the dictionary. `literalUnitText` is ignored for every kind but
// UnitKindLiteral.
QString UnitTextForKind(int unitKind, const UnitState& state, const QString& literalUnitText) {
    switch (unitKind) {
    case UnitKindFlow:
        return state.FlowUnitText;
    case UnitKindTotal:
        return state.TotalUnitText;
    case UnitKindTemperature:
        return state.TemperatureUnitText;
    case UnitKindVelocity:
        return state.VelocityUnitText;
    case UnitKindSize:
        return state.SizeUnitText;
    case UnitKindLiteral:
        // The caller passes the row's own unit text: "m/hr" for parameter 8, "ohm" for 109. An
        // empty one is returned as it is.
        return literalUnitText;
    case UnitKindPressure:
        return state.PressureUnitText;
    // UnitKindNone ends here, as does any number without a case above; a new unit kind therefore
    // yields no unit text until it gets its own case.
    default:
        return QString();
    }
}
