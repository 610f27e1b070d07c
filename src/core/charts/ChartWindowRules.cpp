/*
 * Checks the texts typed into a chart window's boxes and places the window's parts for a given
 * size. A box check returns the accepted number with its verdict, or a default BoxCheck when the
 * text is refused. The minimum and maximum checks each take the other box's text too, so the pair
 * stays in order.
 */
#include "core/charts/ChartWindowRules.h"

#include "core/tables/NumberText.h"

namespace {

BoxCheck Within(const QString& text, double lowest, double highest) {
    if (!IsNumericText(text))
        return {};
    const double value = ValueOfText(text);
    if (value < lowest || value > highest)
        return {};
    return {BoxVerdict::Accepted, value};
}

} // namespace

BoxCheck CheckPointsBox(const QString& text, BoxExit exit) {
    if (!IsNumericText(text))
        return {BoxVerdict::Ignored, 0};
    // Rounded before the limits are tested, so 4.6 is accepted as 5 and 300.4 as 300.
    const double points = static_cast<double>(RoundHalfEven(ValueOfText(text)));
    const double highest = exit == BoxExit::Enter ? 1000 : 300;
    if (points < 5 || points > highest)
        return {};
    return {BoxVerdict::Accepted, points};
}

BoxCheck CheckRateBox(const QString& text) {
    return Within(text, 0.5, 10);
}

BoxCheck CheckMarginBox(const QString& text) {
    return Within(text, 0, 100);
}

BoxCheck CheckMinBox(const QString& text, const QString& maxBoxText) {
    const BoxCheck check = Within(text, -1e6, 1e6);
    // The other box must be numeric before its value is read. A minimum equal to the maximum
    // passes here, while CheckMaxBox refuses a maximum equal to the minimum.
    if (check.verdict != BoxVerdict::Accepted || !IsNumericText(maxBoxText) ||
        check.value > ValueOfText(maxBoxText))
        return {};
    return check;
}

BoxCheck CheckMaxBox(const QString& text, const QString& minBoxText) {
    const BoxCheck check = Within(text, -1e6, 1e6);
    if (check.verdict != BoxVerdict::Accepted || !IsNumericText(minBoxText) ||
        !(check.value > ValueOfText(minBoxText)))
        return {};
    return check;
}

ChartWindowPlaces ChartWindowLayout(int width, int height) {
    // The settings sit centred over a chart that takes all the room the window gives it.
    constexpr int settingsWidth = 10700;
    constexpr int chartLeft = 60;
    constexpr int labelWidth = 3375;
    ChartWindowPlaces places;
    places.twoRows = width < settingsWidth;
    if (!places.twoRows) {
        // A width of 12700 leaves 1000 on each side, which puts the frame at 1120 and the label at
        // 5680.
        const int centring = (width - settingsWidth) / 2;
        places.frameLeft = centring + 120;
        places.frameWidth = 10460;
        places.frameHeight = 1500;
        places.chartTop = 1620;
        places.chartWidth = width - 365;
        places.chartHeight = height - 2160;
        places.labelLeft = centring + 4680;
    } else {
        // The second row adds 960 to the frame; the chart gives up that much height and the
        // time span label stays centred under it.
        places.frameLeft = 120;
        places.frameWidth = 5580;
        places.frameHeight = 2460;
        places.chartTop = 2580;
        places.chartWidth = width - 365;
        // Top and height change by the same 960, so the chart's bottom edge stays at height - 540
        // in both layouts.
        places.chartHeight = height - 2160 - 960;
        places.labelLeft = chartLeft + (places.chartWidth - labelWidth) / 2;
    }
    places.labelTop = height - 915;
    return places;
}
