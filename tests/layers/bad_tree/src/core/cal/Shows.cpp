// A procedure that paints and reaches into a window: each include is one the check must name, but
// for the last, which it must pass.
#include "ui/cal/CalWindow.h"
#include <QtGui/QPainter>
#include <QImage>
#include "core/link/MeterLink.h"
