#include "widgets/label.h"

#include "widgets/keyboardreach.h"

#include <QKeyEvent>
#include <QMouseEvent>

Label::Label(QWidget* parent) : QLabel(parent) {}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void Label::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardReach::presses(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    emit clicked();
}

void Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    KeyboardReach::paintRing(this);
}
