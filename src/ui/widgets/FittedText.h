// A label whose text must be read whole (a verdict): its large font gives way, point by point, to
// a text wider than the label, whatever the screen's fonts and scaling.
#pragma once

#include <QString>

class QLabel;

// Shows the text at the largest point size from `largestPointSize` down to `smallestPointSize` at
// which it fits the label's width; beyond that it is cut with "..." and whole in the tool tip.
void SetFittedText(QLabel& label, const QString& text, int largestPointSize, int smallestPointSize);

// Whether the label's text, in the label's font, fits its width.
bool TextFitsLabel(const QLabel& label);
