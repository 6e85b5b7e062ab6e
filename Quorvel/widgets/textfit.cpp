#include "widgets/textfit.h"

#include <QFontMetrics>

namespace TextFit {

QString line(const QString& text, const QFont& font, int width, const QPaintDevice* device)
{
    // Measured for the device it is drawn on: a widget on a screen of another
    // resolution draws a font given in points larger or smaller than the
    // program's default measure says.
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
}

int directionFlag(const QString& text)
{
    return text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

} // namespace TextFit
