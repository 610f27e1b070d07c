/*
 * Converts between text and numbers or dates in both directions. Reading goes through ScanNumber,
 * which splits a text into mantissa and exponent, and ScannedValue, which turns those into a
 * finite double; the two checking functions use the scan alone. Writing goes through
 * DecimalDigits, a list of decimal digits with a point position, so that rounding and layout work
 * on digits and not on binary fractions. FormatDate does its own calendar arithmetic and reads its
 * pattern one run of equal letters at a time. No state is kept between calls.
 */
#include "core/tables/NumberText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsSkippedBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// One pass over the number a text begins with, as the meter's replies and the technician's answers
// are read: blanks may sit anywhere inside it.
struct NumberScan {
    std::string mantissa; // digits and at most one point
    bool negative = false;
    bool hasDigits = false;
    bool hasExponent = false;
    bool exponentNegative = false;
    std::string exponentDigits;
    qsizetype end = 0; // first character after the number and the blanks behind it
};

NumberScan ScanNumber(const QString& text) {
    NumberScan scan;
    const qsizetype length = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < length && IsSkippedBlank(text[i])) {
            ++i;
        }
    };

    skipBlanks();
    if (i < length && (text[i] == u'+' || text[i] == u'-')) {
        scan.negative = text[i] == u'-';
        ++i;
    }
    bool hasPoint = false;
    // Blanks are skipped after every accepted character, the last one included, so `end` also
    // passes trailing blanks and IsNumericText can compare it with the text size.
    for (skipBlanks(); i < length; skipBlanks()) {
        const QChar c = text[i];
        if (IsDigit(c)) {
            scan.mantissa += static_cast<char>(c.unicode());
            scan.hasDigits = true;
        } else if (c == u'.' && !hasPoint) {
            scan.mantissa += '.';
            hasPoint = true;
        } else {
            break;
        }
        ++i;
    }
    // The letter is consumed even when no digits follow: "5E" still reads as 5, while
    // IsNumericText refuses it because the exponent digits are missing.
    if (i < length && QStringView(u"EeDd").contains(text[i])) {
        scan.hasExponent = true;
        ++i;
        skipBlanks();
        if (i < length && (text[i] == u'+' || text[i] == u'-')) {
            scan.exponentNegative = text[i] == u'-';
            ++i;
        }
        for (skipBlanks(); i < length && IsDigit(text[i]); skipBlanks()) {
            scan.exponentDigits += static_cast<char>(text[i].unicode());
            ++i;
        }
    }
    scan.end = i;
    return scan;
}

// Decimal exponent of the mantissa's first significant digit (0 for 1..9, -1 for 0.1..0.9).
int LeadingDigitExponent(const std::string& mantissa) {
    const auto point = mantissa.find('.');
    const auto integerDigits = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) {
        return 0;
    }
    const int index = static_cast<int>(first);
    // "250.0" has three integer digits and its first significant digit at index 0, giving 2. In
    // "0.05" that digit is at index 3, behind the point, giving 1 - 3 = -2.
    return index < integerDigits ? integerDigits - 1 - index : integerDigits - index;
}

double ScannedValue(const NumberScan& scan) {
    if (!scan.hasDigits) {
        return 0.0;
    }
    // Exponents far beyond the range of a double only decide between saturation and zero.
    constexpr int ExponentLimit = 100000;
    int exponent = 0;
    for (const char digit : scan.exponentDigits) {
        // Capping at each step keeps the int from overflowing however many digits were typed.
        exponent = std::min(exponent * 10 + (digit - '0'), ExponentLimit);
    }
    if (scan.exponentNegative) {
        exponent = -exponent;
    }
    // std::from_chars ignores the locale, so the point is the decimal separator on every system.
    // It accepts no leading plus or inner blanks, which is why the text is rebuilt from the
    // scanned parts.
    const std::string number = scan.mantissa + 'e' + std::to_string(exponent);
    double magnitude = 0.0;
    const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        // On a range error from_chars leaves `magnitude` unchanged and does not say which end was
        // passed, so the leading digit's exponent decides: "1E400" becomes the largest double,
        // "1E-400" becomes 0.
        magnitude =
            LeadingDigitExponent(scan.mantissa) + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (error != std::errc() || last != number.data() + number.size()) {
        return 0.0;
    }
    return scan.negative ? -magnitude : magnitude;
}

// A finite, non-negative value as at most 15 significant decimal digits: the value is
// 0.d1d2d3... times 10 to the power pointPosition. Zero has no digits.
struct DecimalDigits {
    std::string digits;
    int pointPosition = 0;
};

// Expects a finite value without its sign; the callers pass std::fabs and write the minus
// themselves. 12.5 prints as "1.25000000000000e+01", which becomes digits "125" with pointPosition
// 2.
DecimalDigits ToDecimalDigits(double magnitude) {
    DecimalDigits result;
    if (magnitude == 0.0) {
        return result;
    }
    std::array<char, 40> buffer{};
    // Precision 14 means one digit before the point and 14 after it. Stopping at 15 digits hides
    // binary residue: 0.1 + 0.2 comes out as plain 0.3.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                            std::chars_format::scientific, 14);
    (void)error; // 40 characters always hold 15 digits and a three-digit exponent
    const std::string text(buffer.data(), end);
    const auto exponentMark = text.find('e');
    result.digits = text.substr(0, 1) + text.substr(2, exponentMark - 2);
    result.pointPosition = std::stoi(text.substr(exponentMark + 1)) + 1;
    // Without trailing zeros the digit count tells PlainNumberText directly how many decimals to
    // write.
    while (!result.digits.empty() && result.digits.back() == '0') {
        result.digits.pop_back();
    }
    return result;
}

// Keeps the digits up to `decimals` places after the point, half away from zero.
void RoundToDecimals(DecimalDigits& number, int decimals) {
    // Number of leading digits that survive. It can be negative: 0.004 has digits "4" and
    // pointPosition -2, so with one decimal `keep` is -1 and the result is zero.
    const long long keep = static_cast<long long>(number.pointPosition) + decimals;
    if (keep >= static_cast<long long>(number.digits.size())) {
        return;
    }
    if (keep < 0) {
        number.digits.clear();
        number.pointPosition = 0;
        return;
    }
    // `keep` may be 0 here, when the first digit alone decides: 0.06 to one decimal drops the "6",
    // rounds up and becomes 0.1 through the carry below.
    const bool roundUp = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        auto i = number.digits.size();
        while (i > 0 && number.digits[i - 1] == '9') {
            number.digits[--i] = '0';
        }
        // The carry ran past the first digit, so the number gains a place. 9.96 to one decimal
        // keeps "99", turns it into "00", then "100" with pointPosition 2, which is 10.
        if (i == 0) {
            number.digits.insert(number.digits.begin(), '1');
            ++number.pointPosition;
        } else {
            ++number.digits[i - 1];
        }
    }
    while (!number.digits.empty() && number.digits.back() == '0') {
        number.digits.pop_back();
    }
    if (number.digits.empty()) {
        number.pointPosition = 0;
    }
}

// Positions outside the stored digits are zeros. This supplies both the stripped zeros of 20
// (digits "2", pointPosition 2) and the zero behind the point of 0.05 (digits "5", pointPosition
// -1, first decimal at index -1).
char DigitAt(const DecimalDigits& number, long long index) {
    return index >= 0 && index < static_cast<long long>(number.digits.size())
               ? number.digits[static_cast<std::size_t>(index)]
               : '0';
}

// Empty for values below 1; the callers add a zero where their format wants one, so "#.0" can
// write a half without a leading 0.
QString IntegerDigits(const DecimalDigits& number) {
    QString result;
    for (long long i = 0; i < number.pointPosition; ++i) {
        result += QLatin1Char(DigitAt(number, i));
    }
    return result;
}

QString NonFiniteText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// The parts of a number pattern: literal text around a run of "0", "#" and one ".".
struct NumberPattern {
    QString prefix;
    QString suffix;
    int minimumIntegerDigits = 0;
    bool hasPoint = false;
    int maximumDecimals = 0;
    int minimumDecimals = 0;
};

NumberPattern ParseNumberPattern(const QString& pattern) {
    NumberPattern result;
    bool numberStarted = false;
    for (const QChar c : pattern) {
        const bool placeholder = c == u'0' || c == u'#';
        if (c == u'.' && !result.hasPoint) {
            result.hasPoint = true;
            numberStarted = true;
        } else if (placeholder && !result.hasPoint) {
            numberStarted = true;
            result.minimumIntegerDigits += c == u'0' ? 1 : 0;
        } else if (placeholder) {
            ++result.maximumDecimals;
            if (c == u'0') {
                // The last "0" sets the minimum, so a "#" before it is written too: "0.0#" needs
                // one decimal and allows two, while "0.#0" needs two.
                result.minimumDecimals = result.maximumDecimals;
            }
        } else if (numberStarted) {
            result.suffix += c;
        } else {
            result.prefix += c;
        }
    }
    return result;
}

QString TwoDigits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

double ValueOfText(const QString& text) {
    return ScannedValue(ScanNumber(text));
}

bool IsNumericText(const QString& text) {
    const NumberScan scan = ScanNumber(text);
    return scan.hasDigits && (!scan.hasExponent || !scan.exponentDigits.empty()) && scan.end == text.size();
}

bool BeginsWithNumber(const QString& text) {
    return ScanNumber(text).hasDigits;
}

long long RoundHalfEven(double value) {
    constexpr double Limit = 9223372036854775807.0; // 2^63, the first double beyond long long
    if (std::isnan(value)) {
        return 0;
    }
    // Both limits are checked before the cast, because converting a double outside the range of
    // long long is undefined behaviour.
    if (value >= Limit) {
        return std::numeric_limits<long long>::max();
    }
    if (value <= -Limit) {
        return std::numeric_limits<long long>::min();
    }
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        // std::round takes halves away from zero, so exact halves are redone through the half
        // value: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4. The halved
        // value ends in .25 or .75, so it is never a tie itself.
        rounded = 2.0 * std::round(value / 2.0);
    }
    return static_cast<long long>(rounded);
}

QString FormatNumber(double value, const QString& pattern) {
    if (pattern.isEmpty()) {
        return PlainNumberText(value);
    }
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    const NumberPattern parts = ParseNumberPattern(pattern);
    DecimalDigits number = ToDecimalDigits(std::fabs(value));
    // Must come before the integer digits are taken, since a carry from the decimals can change
    // them.
    RoundToDecimals(number, parts.maximumDecimals);

    QString integer = IntegerDigits(number);
    if (integer.size() < parts.minimumIntegerDigits) {
        integer.prepend(QString(parts.minimumIntegerDigits - integer.size(), QLatin1Char('0')));
    }
    QString decimals;
    for (int i = 0; i < parts.maximumDecimals; ++i) {
        decimals += QLatin1Char(DigitAt(number, static_cast<long long>(number.pointPosition) + i));
    }
    // The loop above wrote the maximum number of decimals; this removes the optional zeros. 12.5
    // with "0.0##" goes from "500" to "5".
    while (decimals.size() > parts.minimumDecimals && decimals.endsWith(QLatin1Char('0'))) {
        decimals.chop(1);
    }

    QString result = parts.prefix;
    if (value < 0) {
        result += QLatin1Char('-');
    }
    result += integer;
    if (parts.hasPoint) {
        result += QLocale().decimalPoint() + decimals;
    }
    return result + parts.suffix;
}

QString PlainNumberText(double value) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    const DecimalDigits number = ToDecimalDigits(std::fabs(value));
    // Handled first because the exponent form below reads digits[0], and zero has no digits.
    if (number.digits.empty()) {
        return QStringLiteral("0");
    }
    QString result = value < 0 ? QStringLiteral("-") : QString();
    const int exponent = number.pointPosition - 1;
    if (exponent < -15 || exponent > 14) {
        result += QLatin1Char(number.digits[0]);
        if (number.digits.size() > 1) {
            result += QLatin1Char('.') + QString::fromLatin1(number.digits.substr(1));
        }
        const QString exponentText = TwoDigits(std::abs(exponent));
        return result + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + exponentText;
    }
    const QString integer = IntegerDigits(number);
    result += integer.isEmpty() ? QStringLiteral("0") : integer;
    // 12.5 has 3 - 2 = 1 decimal, 0.05 has 1 - (-1) = 2, and 20 has 1 - 2 = -1, which writes no
    // point at all.
    const auto decimalCount = static_cast<long long>(number.digits.size()) - number.pointPosition;
    if (decimalCount > 0) {
        result += QLatin1Char('.');
        for (long long i = 0; i < decimalCount; ++i) {
            result += QLatin1Char(DigitAt(number, number.pointPosition + i));
        }
    }
    return result;
}

QString FormatDate(double dayNumber, const QString& pattern) {
    if (!std::isfinite(dayNumber)) {
        return QString();
    }
    // Day numbers are wall-clock readings, so the conversion is plain calendar arithmetic; a
    // time-zone aware conversion would shift the hours on the days the clocks change.
    constexpr double DayLimit = 3.0e6; // well past year 9999 either way
    const double clamped = std::clamp(dayNumber, -DayLimit, DayLimit);
    // floor, not truncation, keeps the time of day positive before day 0: -0.25 is day -1 plus
    // 0.75, which is 29 Dec 1899 at 18:00.
    auto wholeDays = static_cast<long long>(std::floor(clamped));
    auto seconds = std::llround((clamped - static_cast<double>(wholeDays)) * 86400.0);
    // Rounding to whole seconds can reach midnight. 1.999999 gives 86400 seconds, which must
    // become day 2 at 00:00 because QTime would wrap without moving the date.
    if (seconds >= 86400) {
        ++wholeDays;
        seconds -= 86400;
    }
    const QDate date = QDate(1899, 12, 30).addDays(wholeDays);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    const QLocale locale;

    QString result;
    // Tells "mm" as minutes from "mm" as month. Each date or time field resets it and an hour sets
    // it, so in "yyyy-mm-dd hh:mm" the first "mm" is the month and the second the minutes.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar letter = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == letter) {
            ++run;
        }
        const auto count = static_cast<int>(run);
        bool isHour = false;
        if (letter == u'y') {
            // Three or more letters give the four-digit year; a single "y" gives the day of the
            // year.
            result += count >= 3   ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                      : count == 2 ? TwoDigits(date.year() % 100)
                                   : QString::number(date.dayOfYear());
        } else if (letter == u'm' && count <= 2 && afterHour) {
            result += count == 2 ? TwoDigits(time.minute()) : QString::number(time.minute());
        } else if (letter == u'm') {
            result += count >= 4   ? locale.monthName(date.month(), QLocale::LongFormat)
                      : count == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                      : count == 2 ? TwoDigits(date.month())
                                   : QString::number(date.month());
        } else if (letter == u'd') {
            result += count >= 4   ? locale.dayName(date.dayOfWeek(), QLocale::LongFormat)
                      : count == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                      : count == 2 ? TwoDigits(date.day())
                                   : QString::number(date.day());
        } else if (letter == u'h') {
            result += count >= 2 ? TwoDigits(time.hour()) : QString::number(time.hour());
            isHour = true;
        } else if (letter == u'n') {
            result += count >= 2 ? TwoDigits(time.minute()) : QString::number(time.minute());
        } else if (letter == u's') {
            result += count >= 2 ? TwoDigits(time.second()) : QString::number(time.second());
        } else {
            // Copied from the pattern itself, not from `letter`, so literal text keeps its case.
            result += pattern.mid(i, run);
            i += run;
            continue; // separators between an hour and "mm" keep it minutes
        }
        afterHour = isHour;
        i += run;
    }
    return result;
}
