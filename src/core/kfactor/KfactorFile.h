// The K-factor curve as a text file a technician keeps and loads back: one line per point with its
// flow in the meter's flow unit and its correction in percent, as the K-factor screen shows and
// takes them. The unit is named in the title line, so a curve is never loaded into a meter that
// counts in another unit. Pure.
#pragma once

#include "core/kfactor/KfactorCurve.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The flow of a curve point from the reply to its velocity read; nothing without a number.
std::optional<double> CurveFlowOfReply(const QString& reply, const CurveConversion& conversion);
// The correction in percent from the reply to its correction read; nothing without a number.
std::optional<double> CurveCorrectionOfReply(const QString& reply);

struct KfactorFilePoint {
    int point = 0;
    std::optional<double> flow;       // nothing: not known, or left as the meter holds it
    std::optional<double> correction; // the same
    QString flowText;                 // as written in the file
    QString correctionText;
};

// "point,flow [NM3/HR],correction [%]" and then the points, CRLF line ends.
QString KfactorFileText(const QString& unitLabel, const QList<KfactorFilePoint>& points);

struct KfactorFileCheck {
    QString unitLabel;
    QList<KfactorFilePoint> points; // in the file's order
    QStringList faults;             // "line 3: ..." each
    bool Passed() const { return faults.isEmpty() && !points.isEmpty(); }
};
// Every line checked before anything is sent: the title, the point numbers 1..20 each once, the
// flows and corrections numbers that fit one request.
KfactorFileCheck CheckKfactorFile(const QString& text);
