#include "widgets/statictextlabel.h"

#include <QPainter>
#include <QStyle>

StaticTextLabel::StaticTextLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void StaticTextLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = text();
    if (shown.isEmpty() || textFormat() != Qt::PlainText || wordWrap() || buddy() ||
        shown.contains(QLatin1Char('\n'))) {
        QLabel::paintEvent(event);
        return;
    }
    // As a plain label: the text's own direction places it, not the
    // label's.
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    if (shapedText != shown || shapedFont != font()) {
        shapedText = shown;
        shapedFont = font();
        shaped.setText(shown);
        shaped.setTextFormat(Qt::PlainText);
        QTextOption option;
        option.setTextDirection(direction);
        shaped.setTextOption(option);
        shaped.prepare(QTransform(), font());
    }
    // No frame is drawn: such a label has none (a style sheet's frame costs
    // as much to draw as the text).
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QRect box = QStyle::alignedRect(direction, alignment(), shaped.size().toSize(), room);
    painter.setClipRect(room);
    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(foregroundRole())
                               : palette().color(QPalette::Disabled, foregroundRole()));
    painter.drawStaticText(box.topLeft(), shaped);
}
