// What the K-factor screen says to the meter: the load of the curve (the factory access level, the
// three settings the flow conversion needs, then the 20 points) and the write of one point. The
// screen shows each part as it comes in and asks the technician; it sends nothing itself.
#pragma once

#include "core/kfactor/KfactorCurve.h"

#include <QString>

#include <functional>

class AppState;
class MeterLink;

// What a load hands to its screen, each part as soon as it is in. `gone` is asked after every
// wait and every part: once it says yes the load stops and touches nothing more.
struct KfactorLoadView {
    std::function<bool()> gone;
    // The installation has no factory password, so nothing was sent to unlock the curve.
    std::function<void()> factoryPasswordMissing;
    std::function<void(const CurveConversion&)> conversionRead;
    std::function<void(int point, const QString& flowText)> flowRead;
    std::function<void(int point, const CorrectionCell&)> correctionRead;
    // The meter's own replies of a point, for a face that keeps the numbers (optional).
    std::function<void(int point, const QString& velocityReply, const QString& correctionReply)> repliesRead;
};

enum class KfactorLoadOutcome { Loaded, Abandoned };

// One load. A setting that does not come keeps its value in `conversion` from the last load.
KfactorLoadOutcome LoadKfactorCurve(AppState& app, CurveConversion& conversion, const KfactorLoadView& view);

// What an entered value of a cell becomes: the text written to the meter, or why it is refused (said
// to the technician). Neither when a flow cannot be turned into a velocity: nothing is written.
struct KfactorEntry {
    QString text;
    QString refusal;
};
// Column 0 takes a flow in the meter's flow unit, column 1 a correction in percent as typed.
KfactorEntry KfactorEntryOf(int column, const QString& answer, const CurveConversion& conversion);

// "S nnn value", settled: one velocity or correction of the curve.
void SetKfactorPoint(MeterLink& link, int parameter, const QString& text);
