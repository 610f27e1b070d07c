// Numbers and dates as the technician reads and writes them: the numeric value of a meter reply or
// a typed answer, rounding, the number patterns ("0.##", "#.0", "000", ...) and the date patterns.
#pragma once

#include <QString>

// The number a text begins with. Blanks, tabs and line feeds are skipped before and inside the
// number; an optional sign, digits, at most one point, an optional exponent (E or D, signed digits).
// Reading stops at the first other character; a text without a number gives 0. Always finite:
// an exponent beyond the range of a double saturates.
double ValueOfText(const QString& text);

// The whole text, blanks around it allowed, is one such number; an empty text is not.
bool IsNumericText(const QString& text);

// The text begins with a number, blanks before it allowed (what ValueOfText reads is a number, not
// the 0 of a text without one).
bool BeginsWithNumber(const QString& text);

// Nearest integer, halves to the even neighbour; NaN gives 0, values beyond the range saturate.
long long RoundHalfEven(double value);

// A number written with a pattern of "0" (digit always written), "#" (digit written only when
// significant) and "." (the decimal separator, written even when no decimal digit follows). The
// last kept digit is rounded half away from zero, there is no digit grouping and a negative value
// gets a leading minus. Other characters of the pattern are written as they stand, before the
// number when they come before its first digit or point, else after it. The separator written is
// that of QLocale(). An empty pattern gives PlainNumberText.
QString FormatNumber(double value, const QString& pattern);

// General decimal text as sent to the meter: up to 15 significant digits, no grouping, no trailing
// zeros, always the point (12.5 -> "12.5", 20 -> "20"). Magnitudes below 1E-15 or from 1E+15 on
// are written with an exponent ("1.5E+20", "2E-16").
QString PlainNumberText(double value);

// A day number (day 0 is 30 Dec 1899, time of day as the fraction) written with a date pattern:
// "yyyy"/"yy" year, "m"/"mm" month (minutes right after an hour), "mmm"/"mmmm" month name of
// QLocale(), "d"/"dd" day, "ddd"/"dddd" weekday name, "h"/"hh" 24-hour, "n"/"nn" minutes,
// "s"/"ss" seconds; every other character as it stands.
QString FormatDate(double dayNumber, const QString& pattern);
