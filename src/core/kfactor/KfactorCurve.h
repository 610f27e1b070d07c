// The meter's K-factor correction curve as the K-factor screen shows it: up to 20 points, each a
// velocity and a correction in percent, the velocity shown as a flow in the meter's flow unit.
// The screen has its own flow unit table (labels and factors by the meter's unit code). Pure.
#pragma once

#include <QString>

#include <optional>

inline constexpr int CurvePoints = 20;
inline constexpr int OlderCurveBase = 416; // firmware before 3.5
inline constexpr int CurveBase = 436;      // firmware 3.5 and later

struct KfactorFlowUnit {
    QString label;
    double factor = 0; // flow in this unit per NM3/HR or KG/HR
};

// The screen's entry for a meter flow unit code 0..27; nothing for any other code. Codes 12, 13 and
// 14 have the label "----" and the factor 0.
std::optional<KfactorFlowUnit> KfactorFlowUnitOf(int code);

// Mass units convert from kilograms; the others from normal cubic metres through the volume divisor.
bool IsMassFlowCode(int code);
// The meter holds the pipe size in inches for these codes, in millimetres for every other.
bool IsInchPipeCode(int code);

// The pipe size in millimetres from the meter's pipe size in the unit of its flow unit code.
double PipeSizeMillimetres(double meterPipeSize, int flowUnitCode);
// Square metres: (size x 0.001)^2 x 3.14159 / 4, with the meter's own value of pi.
double PipeArea(double pipeSizeMillimetres);

// The first parameter of the curve from the software version text kept at start-up: its 7th to
// 9th characters read as a number; 436 from 3.5 on, else 416.
int CurveBaseOf(const QString& firmwareVersionText);
// The parameter of a grid cell: row 1..20 is the point, column 0 its velocity, 1 its correction.
int CurveParameter(int base, int row, int column);

// What a velocity and a flow have between them, from the last load.
struct CurveConversion {
    int flowUnitCode = -1; // unknown until the meter has told it
    double volumeDivisor = 0;
    double pipeArea = 0; // square metres
};

// The flow of a velocity in the meter's flow unit; nothing when the unit is unknown here or a
// volume unit meets a volume divisor of 0. Codes 12 to 14 give 0.
std::optional<double> FlowFromVelocity(double velocity, const CurveConversion& conversion);
// The velocity of an entered flow; nothing when it cannot be computed (see FlowEditRefusal).
std::optional<double> VelocityFromFlow(double flow, const CurveConversion& conversion);
// Why an entered flow cannot be turned into a velocity, for the technician; empty when it can.
QString FlowEditRefusal(const CurveConversion& conversion);

// "  Flow [SCFM]"; an unknown code shows "----".
QString FlowHeaderText(int flowUnitCode);
// The velocity as written to the meter: pattern "0.###", always with the point.
QString VelocityText(double velocity);

// The flow cell of point n from the reply to its velocity read: "Flow3 = 12.5", "Flow3 = -----" with no
// reply or no flow, or the meter's NaN text ("Flow3 NaN").
QString FlowCellText(int point, const QString& reply, const CurveConversion& conversion);

// The correction cell of point n from the reply to its correction read: "Corr3 = -0.4",
// "Corr3 = -----" with no reply, or the meter says the value is NaN (the cell then keeps what it
// showed and the technician is told).
struct CorrectionCell {
    bool notANumber = false;
    QString text;
};
CorrectionCell CorrectionCellOf(int point, const QString& reply);
