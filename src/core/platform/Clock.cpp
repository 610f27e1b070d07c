#include "core/platform/Clock.h"

#include <cmath>

namespace {
const QDate DayZero(1899, 12, 30);
}

double DayNumberFromDateTime(const QDateTime& dateTime) {
    const qint64 days = DayZero.daysTo(dateTime.date());
    const int seconds = dateTime.time().msecsSinceStartOfDay() / 1000;
    return static_cast<double>(days) + seconds / SecondsPerDay;
}

QDateTime DateTimeFromDayNumber(double dayNumber) {
    const double wholeDays = std::floor(dayNumber);
    const auto seconds = static_cast<int>(std::llround((dayNumber - wholeDays) * SecondsPerDay));
    // Calendar arithmetic on the wall clock: adding seconds to midnight would be an hour off on
    // the days the clocks change.
    const QDate date = DayZero.addDays(static_cast<qint64>(wholeDays) + seconds / 86400);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay((seconds % 86400) * 1000));
}

double SystemClock::Now() {
    return DayNumberFromDateTime(QDateTime::currentDateTime());
}
