/*
 * Measures text against a label's inner width, with one shared notion of room for choosing the
 * font, cutting the text and checking the result.
 */
#include "ui/widgets/FittedText.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
int TextRoom(const QLabel& label) {
    return label.contentsRect().width() - 2 * label.margin();
}
} // namespace

void SetFittedText(QLabel& label, const QString& text, int largestPointSize, int smallestPointSize) {
    const int room = TextRoom(label);
    QFont font = label.font();
    for (int size = largestPointSize;; --size) {
        font.setPointSize(size);
        // The smallest size is taken even if too wide, which ends the loop: from 20 to 18, a long
        // text fails at 20 and 19 and stops at 18.
        if (size <= smallestPointSize || QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    label.setFont(font);
    const QFontMetrics metrics(font);
    const bool fits = metrics.horizontalAdvance(text) <= room;
    label.setText(fits ? text : metrics.elidedText(text, Qt::ElideRight, room));
    label.setToolTip(fits ? QString() : text);
}

bool TextFitsLabel(const QLabel& label) {
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) <= TextRoom(label);
}
