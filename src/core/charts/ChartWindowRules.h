// The chart window's rules that need no window: the checks of its setting boxes and the places of
// its parts for a window size.
#pragma once

#include <QString>

// How the technician finished an entry: Enter in the box, or leaving it.
enum class BoxExit { Enter, Leave };

enum class BoxVerdict {
    Accepted,
    Refused, // the box shows the stored value again
    Ignored, // the text stays as typed
};

struct BoxCheck {
    BoxVerdict verdict = BoxVerdict::Refused;
    double value = 0; // the accepted number (the points rounded to a whole number)
};

// Points: 5 to 1000 with Enter, 5 to 300 when leaving; a text that is no number is ignored.
BoxCheck CheckPointsBox(const QString& text, BoxExit exit);
// Update rate: 0.5 to 10 seconds.
BoxCheck CheckRateBox(const QString& text);
// "% scale" span: 0 to 100 percent.
BoxCheck CheckMarginBox(const QString& text);
// Manual range: -1e6 to 1e6; the minimum not above the number in the maximum box, the maximum above
// the number in the minimum box. With no number in the other box there is nothing to compare
// with, and the entry is refused.
BoxCheck CheckMinBox(const QString& text, const QString& maxBoxText);
BoxCheck CheckMaxBox(const QString& text, const QString& minBoxText);

// Places in twips for a window of this outer size. A window as wide as the settings in one row
// centres them over the chart; a narrower one stacks them in two rows (the boxes and "Save
// Settings" over the three scaling frames), so every control stays in sight, and gives the chart
// the height left below them.
struct ChartWindowPlaces {
    bool twoRows = false;
    int frameLeft = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int chartTop = 0;
    int chartWidth = 0;
    int chartHeight = 0;
    int labelLeft = 0;
    int labelTop = 0;
};
ChartWindowPlaces ChartWindowLayout(int width, int height);

// The smallest outer size in twips that shows the settings in two rows over a chart that can still
// be read (a shorter chart shows its axis texts as "..."); a smaller window scrolls.
constexpr int ChartWindowMinimumWidth = 5820;
constexpr int ChartWindowMinimumHeight = 5820;
