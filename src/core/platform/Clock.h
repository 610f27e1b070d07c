// The date-time seam: day numbers (day 0 is 30 Dec 1899) with the time of day as fraction,
// read with one-second resolution.
#pragma once

#include <QDateTime>

inline constexpr double SecondsPerDay = 86400.0;

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;
};

class SystemClock : public Clock {
public:
    double Now() override;
};

// Local date-time to day number and back, whole seconds.
double DayNumberFromDateTime(const QDateTime& dateTime);
QDateTime DateTimeFromDayNumber(double dayNumber);
