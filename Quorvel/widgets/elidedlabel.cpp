#include "widgets/elidedlabel.h"

#include "widgets/textfit.h"

#include <QFontMetrics>
#include <QTextDocument>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

int ElidedLabel::textWidth() const
{
    // Where QLabel draws its text: inside the frame, the style sheet's padding
    // and the contents margins, less the label's margin on both sides and
    // its indent (a framed label indents by half an "x" unless told).
    int room = contentsRect().width() - 2 * margin();
    const int shift = indent() >= 0      ? indent()
                      : frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                         : 0;
    if (alignment() & (Qt::AlignLeft | Qt::AlignRight))
        room -= shift;
    return qMax(0, room);
}

QString ElidedLabel::elided() const
{
    return TextFit::line(full, font(), textWidth(), this);
}

int ElidedLabel::wholeWidth() const
{
    return fontMetrics().horizontalAdvance(full) + width() - textWidth() + 1;
}

QSize ElidedLabel::sizeHint() const
{
    const QSize shown = QLabel::sizeHint();
    return QSize(qMax(shown.width(), wholeWidth()), shown.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize shown = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    return QSize(qMin(shown.width(), width() - textWidth() + ellipsis + 1), shown.height());
}

void ElidedLabel::showElided()
{
    const QString shown = elided();
    if (shown != text())
        QLabel::setText(shown);
    // Read whole where it is cut, as plain text whatever it holds.
    const QString tip = shown == full ? QString() : Qt::convertFromPlainText(full);
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedLabel::setText(const QString& text)
{
    full = text;
    showElided();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    showElided();
    QLabel::paintEvent(event);
}
