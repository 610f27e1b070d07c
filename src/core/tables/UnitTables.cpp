/*
 * Turns the meter's numeric unit codes into the texts shown beside readings. FillUnitTables copies
 * the constant rows below into QString tables; until it has run, the look-ups find only empty
 * texts. A flow code first becomes a list position, because codes and positions part ways after
 * 11, while temperature and pressure codes index their tables directly. The Apply functions write
 * the outcome into a UnitState owned by the caller.
 */
#include "core/tables/UnitTables.h"

namespace {

// The four texts that change together stand in one row, so a unit cannot get its flow text at one
// position and its size at another.
struct FlowUnitRow {
    const char* flow;
    const char* total;
    const char* velocity;
    const char* size;
};

// By list position. "M/Min" at position 3 and "MT/Hr" as velocity at 18 are the meter's own texts.
constexpr std::array<FlowUnitRow, FlowUnitCount> FlowUnitRows{{
    {"SCFM", "SCF", "SFT/Min", "In"},    // 0  code 0
    {"SCFH", "SCF", "SFT/Hr", "In"},     // 1  code 1
    {"NM3/Hr", "NM3", "NM/Hr", "mm"},    // 2  code 2
    {"NM3/Min", "NM3", "M/Min", "mm"},   // 3  code 3
    {"KG/Hr", "KG", "NM/Hr", "mm"},      // 4  code 4
    {"KG/Min", "KG", "NM/Min", "mm"},    // 5  code 5
    {"KG/Sec", "KG", "NM/Sec", "mm"},    // 6  code 6
    {"LB/Hr", "LB", "SFT/Hr", "In"},     // 7  code 7
    {"LB/Min", "LB", "SFT/Min", "In"},   // 8  code 8
    {"LB/Sec", "LB", "SFT/Sec", "In"},   // 9  code 9
    {"NLPH", "NLP", "NM/Hr", "mm"},      // 10 code 10
    {"NLPM", "NLP", "NM/Min", "mm"},     // 11 code 11
    {"MMSCFD", "MMSCF", "MMSFPD", "In"}, // 12 code 15
    {"LBS/D", "LB", "SFT/D", "In"},      // 13 code 16
    {"SLPM", "SL", "NM/Min", "mm"},      // 14 code 17
    {"NLPS", "NL", "NM/Sec", "mm"},      // 15 code 18
    {"MSCFD", "MSCF", "MSFPD", "In"},    // 16 code 19
    {"SM3/Hr", "SM3", "NM/Hr", "mm"},    // 17 code 20
    {"MT/Hr", "MT", "MT/Hr", "mm"},      // 18 code 21
    {"NM3/D", "NM3", "NM/D", "mm"},      // 19 code 22
    {"MMSCFM", "MMSCF", "MMSFPM", "In"}, // 20 code 23
    {"SCFD", "SCF", "SFPD", "In"},       // 21 code 24
    {"MCFD", "MCF", "MFPD", "In"},       // 22 code 25
    {"SM3/M", "SM3", "SMPM", "mm"},      // 23 code 26
    {"SM3/D", "SM3", "SMPD", "mm"},      // 24 code 27
}};

// By the meter's code.
constexpr std::array<const char*, 2> TemperatureUnitTexts{"Deg F", "Deg C"};
constexpr std::array<const char*, 3> PressureUnitTexts{"mmHG", "Psia", "Bara"};

// Codes 12..14 are flow units the program does not offer.
constexpr int FirstShiftedPosition = 12;
// From position 12 on, a code is its position plus 15 - 12 = 3, so the last position, 24, matches
// code 27. A row added at the end needs FlowUnitCount and LastFlowCode raised with it.
constexpr int FirstShiftedCode = 15;
constexpr int LastFlowCode = 27;

template <std::size_t N> QString EntryOrEmpty(const std::array<QString, N>& table, int index) {
    // The sign is tested before the cast to std::size_t, which would turn -1 into a huge number.
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)]
                                                             : QString();
}

} // namespace

void FillUnitTables(UnitTables& units) {
    // Starting from empty tables keeps flow slots 25 to 27 empty, since the loop fills only 25 of
    // the 28.
    units = UnitTables{};
    for (std::size_t position = 0; position < FlowUnitRows.size(); ++position) {
        const FlowUnitRow& row = FlowUnitRows[position];
        units.FlowUnitNames[position] = QString::fromLatin1(row.flow);
        units.TotalUnitNames[position] = QString::fromLatin1(row.total);
        units.VelocityUnitNames[position] = QString::fromLatin1(row.velocity);
        units.SizeUnitNames[position] = QString::fromLatin1(row.size);
    }
    for (std::size_t code = 0; code < TemperatureUnitTexts.size(); ++code) {
        units.TemperatureUnitNames[code] = QString::fromLatin1(TemperatureUnitTexts[code]);
    }
    for (std::size_t code = 0; code < PressureUnitTexts.size(); ++code) {
        units.PressureUnitNames[code] = QString::fromLatin1(PressureUnitTexts[code]);
    }
}

std::optional<int> PositionToUnitCode(int position) {
    if (position < 0 || position >= FlowUnitCount) {
        return std::nullopt;
    }
    // Position 11 gives code 11; position 12 gives 12 + 3 = 15.
    return position < FirstShiftedPosition ? position : position + (FirstShiftedCode - FirstShiftedPosition);
}

std::optional<int> UnitCodeToPosition(int code) {
    if (code < 0 || code > LastFlowCode) {
        return std::nullopt;
    }
    if (code < FirstShiftedPosition) {
        return code;
    }
    // The way back is not exact for these: code 13 becomes position 0, and PositionToUnitCode(0)
    // gives 0.
    if (code < FirstShiftedCode) {
        return 0;
    }
    return code - (FirstShiftedCode - FirstShiftedPosition);
}

void ApplyFlowUnitCode(UnitState& state, const UnitTables& units, int code) {
    const std::optional<int> position = UnitCodeToPosition(code);
    // Leaving before the first assignment keeps the position and its four texts in step: all five
    // change or none does.
    if (!position) {
        return;
    }
    state.FlowUnitPosition = *position;
    state.FlowUnitText = FlowUnitName(units, *position);
    state.TotalUnitText = TotalUnitName(units, *position);
    state.VelocityUnitText = VelocityUnitName(units, *position);
    state.SizeUnitText = SizeUnitName(units, *position);
}

void ApplyTemperatureUnitCode(UnitState& state, const UnitTables& units, int code) {
    // Stored before the range test, so after an unknown code such as 5 the text still belongs to
    // the last known code.
    state.TemperatureUnitCode = code;
    if (code >= 0 && code < static_cast<int>(units.TemperatureUnitNames.size())) {
        state.TemperatureUnitText = TemperatureUnitName(units, code);
    }
}

void ApplyPressureUnitCode(UnitState& state, const UnitTables& units, int code) {
    state.PressureUnitCode = code;
    if (code >= 0 && code < static_cast<int>(units.PressureUnitNames.size())) {
        state.PressureUnitText = PressureUnitName(units, code);
    }
}

QString TemperatureUnitName(const UnitTables& units, int code) {
    return EntryOrEmpty(units.TemperatureUnitNames, code);
}

QString PressureUnitName(const UnitTables& units, int code) {
    return EntryOrEmpty(units.PressureUnitNames, code);
}

QString FlowUnitName(const UnitTables& units, int position) {
    // Takes a list position, not a meter code: code 20 must first become position 17.
    return EntryOrEmpty(units.FlowUnitNames, position);
}

QString TotalUnitName(const UnitTables& units, int position) {
    return EntryOrEmpty(units.TotalUnitNames, position);
}

QString VelocityUnitName(const UnitTables& units, int position) {
    return EntryOrEmpty(units.VelocityUnitNames, position);
}

QString SizeUnitName(const UnitTables& units, int position) {
    return EntryOrEmpty(units.SizeUnitNames, position);
}
