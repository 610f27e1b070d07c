// Numbers typed into boxes: the chart window's points, rate, margin and manual range, the
// configuration screen's gas mix percentages, and the check of values sent as typed.
#include "FuzzSupport.h"

#include "core/charts/ChartWindowRules.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"

#include <algorithm>
#include <cmath>

namespace {

void CheckWithin(const BoxCheck& check, double lowest, double highest) {
    FUZZ_CHECK(check.verdict != BoxVerdict::Ignored);
    if (check.verdict == BoxVerdict::Accepted)
        FUZZ_CHECK(check.value >= lowest && check.value <= highest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const QString text = AnyText(input, 64);
    const QString other = AnyText(input, 64);

    for (const BoxExit exit : {BoxExit::Enter, BoxExit::Leave}) {
        const BoxCheck points = CheckPointsBox(text, exit);
        if (points.verdict == BoxVerdict::Accepted) {
            FUZZ_CHECK(points.value == std::round(points.value));
            FUZZ_CHECK(points.value >= 5 && points.value <= (exit == BoxExit::Enter ? 1000 : 300));
        }
    }
    CheckWithin(CheckRateBox(text), 0.5, 10);
    CheckWithin(CheckMarginBox(text), 0, 100);
    const BoxCheck low = CheckMinBox(text, other);
    const BoxCheck high = CheckMaxBox(other, text);
    CheckWithin(low, -1e6, 1e6);
    CheckWithin(high, -1e6, 1e6);
    // The same pair seen from both boxes: a minimum equal to the maximum passes only as a minimum.
    if (low.verdict == BoxVerdict::Accepted && high.verdict == BoxVerdict::Accepted)
        FUZZ_CHECK(low.value < high.value);

    const int gasLimit = input.ConsumeIntegralInRange(0, 3);
    const GasMixVerdict mix = CheckGasMixVerdict(text, other, gasLimit);
    FUZZ_CHECK(std::isfinite(mix.sum));
    FUZZ_CHECK(mix.gasCount >= 0 && mix.gasCount <= 2);
    FUZZ_CHECK(!mix.caption.isEmpty() && !mix.listText.isEmpty());
    FUZZ_CHECK(mix.accepted == (mix.sum == 100 && mix.gasCount <= gasLimit));
    // A typed value is refused exactly when it cannot go into one request as typed.
    const bool sendable = !text.contains(u'\r') && !text.contains(u'\n') &&
                          std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    FUZZ_CHECK(TypedValueRefusal(text).isEmpty() == sendable);
    return 0;
}
