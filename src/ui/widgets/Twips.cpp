/*
 * Converts between twips and pixels with the primary screen's horizontal DPI, read anew for each
 * conversion. At 96 DPI a pixel is 15 twips, and rounding makes a round trip inexact: 100 twips
 * become 7 pixels, which become 105 twips.
 */
#include "ui/widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}
} // namespace

int TwipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips * LogicalDpi() / 1440.0));
}

int PixelsToTwips(int pixels) {
    return static_cast<int>(std::lround(pixels * 1440.0 / LogicalDpi()));
}

QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}
