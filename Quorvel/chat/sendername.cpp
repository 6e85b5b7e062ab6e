#include "chat/sendername.h"

#include "chat/chatrowface.h"

#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/textfit.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Pixels around the name, as the label it replaces kept.
const int margin = 2;

QFont nameFont()
{
    return Fonts::getFont(baseFontSize);
}
} // namespace

SenderName::SenderName(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SenderName::setName(const QString& text, const QColor& colour)
{
    if (text == name && colour == ink)
        return;
    const bool resized = text != name;
    name = text;
    ink = colour;
    setAccessibleName(name);
    if (resized)
        updateGeometry();
    update();
}

QSize SenderName::sizeHint() const
{
    // Measured for this widget, as it is drawn: a font given in points is
    // larger on a screen of finer resolution than the program's default.
    const QFontMetrics metrics(nameFont(), this);
    return QSize(metrics.horizontalAdvance(name), metrics.height()) + QSize(2 * margin, 2 * margin);
}

QSize SenderName::minimumSizeHint() const
{
    return sizeHint();
}

void SenderName::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = nameFont();
    painter.setFont(font);
    painter.setPen(ink);
    const QRect place = rect().adjusted(margin, margin, -margin, -margin);
    shown = TextFit::line(name, font, place.width(), this);
    // In the name's own direction: a Latin name cut in a right-to-left
    // bubble ends in its "…" on the right.
    painter.drawText(
        place, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter | TextFit::directionFlag(name),
        shown);
}
