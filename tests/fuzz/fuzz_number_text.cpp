// Reading numbers from meter replies and typed boxes: ValueOfText, IsNumericText and the rounding
// that turns a reply into a code or a count.
#include "FuzzSupport.h"

#include "core/tables/NumberText.h"

#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A number written for the meter reads back as the same number, to its 15 significant digits.
void CheckPlainRoundTrip(double value) {
    // Below the normal range a double keeps too few digits for the comparison.
    if (!std::isfinite(value) || (value != 0 && !std::isnormal(value)))
        return;
    const QString text = PlainNumberText(value);
    FUZZ_CHECK(IsNumericText(text));
    const double back = ValueOfText(text);
    FUZZ_CHECK(std::fabs(back - value) <= std::fabs(value) * 1e-14);
}

// A number in the form every C library reads gives the C library's value, correctly rounded.
void CheckAgainstStrtod(const QString& text) {
    static const QRegularExpression plainNumber(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,4})?$)"));
    if (!plainNumber.match(text).hasMatch())
        return;
    const QByteArray bytes = text.toLatin1();
    errno = 0;
    const double expected = std::strtod(bytes.constData(), nullptr);
    if (errno != 0 || !std::isfinite(expected))
        return; // beyond the range of a double: saturation and underflow are checked elsewhere
    FUZZ_CHECK(ValueOfText(text) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const QString text = AnyText(input, 512);

    const double value = ValueOfText(text);
    FUZZ_CHECK(std::isfinite(value));
    CheckAgainstStrtod(text);
    if (IsNumericText(text)) {
        // Blanks around the number change nothing.
        FUZZ_CHECK(!text.trimmed().isEmpty());
        FUZZ_CHECK(ValueOfText(QStringLiteral(" ") + text + QStringLiteral(" ")) == value);
        CheckPlainRoundTrip(value);
    }
    // Whatever follows the number does not change it.
    if (!text.isEmpty() && !IsNumericText(text))
        FUZZ_CHECK(ValueOfText(text + QStringLiteral("x")) == value);

    const long long rounded = RoundHalfEven(value);
    FUZZ_CHECK(std::fabs(static_cast<double>(rounded) - value) <= 0.5 || std::fabs(value) >= 9.2e18);

    double raw = 0;
    const std::string bytes = input.ConsumeBytesAsString(sizeof raw);
    if (bytes.size() == sizeof raw) {
        std::memcpy(&raw, bytes.data(), sizeof raw);
        (void)RoundHalfEven(raw);
        CheckPlainRoundTrip(raw);
    }
    return 0;
}
