// Screen places and sizes are designed in twips (1440 to the inch) at the screen's logical DPI.
#pragma once

#include <QRect>

int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
