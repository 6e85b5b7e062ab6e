#include "widgets/doublestatebutton.h"

#include "widgets/accessiblebutton.h"
#include "widgets/keyboardreach.h"
#include "widgets/pixmapcaching.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmapCache>

DoubleStateButton::DoubleStateButton(QWidget* parent) : QLabel(parent)
{
    AccessibleButton::install();
    KeyboardReach::enable(this);
    setCursor(Qt::PointingHandCursor);
}

void DoubleStateButton::setImages(const QString& keyTrue, const QString& imageTrue,
                                  const QString& keyFalse, const QString& imageFalse,
                                  const QSize& size)
{
    cachedScaledPixmap(keyTrue, imageTrue, size);
    cachedScaledPixmap(keyFalse, imageFalse, size);
    setFixedSize(size);
    trueKey = keyTrue;
    falseKey = keyFalse;
}

void DoubleStateButton::showState()
{
    QPixmap pixmap;
    QPixmapCache::find(state ? trueKey : falseKey, &pixmap);
    setPixmap(pixmap);
}

void DoubleStateButton::setState(bool value)
{
    const bool changed = state != value;
    state = value;
    showState();
    if (changed)
        AccessibleButton::toggled(this);
}

void DoubleStateButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    press();
}

void DoubleStateButton::press()
{
    state = !state;
    showState();
    AccessibleButton::toggled(this);
    emit clicked(state);
}

void DoubleStateButton::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardReach::presses(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    press();
}

void DoubleStateButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    KeyboardReach::paintRing(this);
}
