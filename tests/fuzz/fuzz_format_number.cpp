// Number and date patterns with any value: FormatNumber as the panels, the configuration screen and
// the certificate use it, and FormatDate for the log and the certificate.
#include "FuzzSupport.h"

#include "core/tables/NumberText.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace {

double ConsumeValue(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: { // any bit pattern: NaN, infinities, subnormals
        double value = 0;
        const std::string bytes = input.ConsumeBytesAsString(sizeof value);
        std::memcpy(&value, bytes.data(), bytes.size());
        return value;
    }
    case 1:
        return input.ConsumeFloatingPoint<double>();
    default: // readings as a meter sends them
        return input.ConsumeFloatingPointInRange(-1e7, 1e7);
    }
}

struct PatternShape {
    bool onlyPlaceholders = true; // nothing but "0", "#" and one "."
    bool hasPoint = false;
    int decimals = 0;
};

PatternShape ShapeOf(const QString& pattern) {
    PatternShape shape;
    for (const QChar c : pattern) {
        if (c == u'.' && !shape.hasPoint)
            shape.hasPoint = true;
        else if (c == u'0' || c == u'#')
            shape.decimals += shape.hasPoint ? 1 : 0;
        else
            shape.onlyPlaceholders = false;
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool localeSet = [] {
        QLocale::setDefault(QLocale::c());
        return true;
    }();
    (void)localeSet;

    FuzzedDataProvider input(data, size);
    const double value = ConsumeValue(input);
    const QString pattern = AnyText(input, 64);

    const QString text = FormatNumber(value, pattern);
    if (pattern.isEmpty())
        FUZZ_CHECK(text == PlainNumberText(value));
    const PatternShape shape = ShapeOf(pattern);
    if (std::isfinite(value) && !pattern.isEmpty() && shape.onlyPlaceholders) {
        // A plain pattern gives the value rounded to its decimals (15 significant digits at most).
        for (const QChar c : text)
            FUZZ_CHECK(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'));
        const double written = ValueOfText(text);
        const double step = std::pow(10.0, -shape.decimals);
        FUZZ_CHECK(std::fabs(written - value) <= step / 2 + std::fabs(value) * 1e-14 + 1e-300);
    }

    const double day = ConsumeValue(input);
    const QString datePattern = AnyText(input, 64);
    (void)FormatDate(day, datePattern);
    return 0;
}
