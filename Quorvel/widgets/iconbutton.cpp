#include "widgets/iconbutton.h"

#include "widgets/accessiblebutton.h"
#include "widgets/keyboardreach.h"
#include "widgets/stylesheetpaint.h"

#include <QIcon>
#include <QMouseEvent>

IconButton::IconButton(QWidget* parent) : QLabel(parent)
{
    AccessibleButton::install();
    // Every button is reached by Tab (never taken by a click).
    setFocusPolicy(Qt::TabFocus);
}

IconButton::IconButton(const QSize& size, QWidget* parent) : IconButton(parent)
{
    resize(size);
}

IconButton::IconButton(const QSize& size, const QString& iconPath, QWidget* parent)
    : IconButton(parent)
{
    iconSize = size;
    resize(size);
    setPixmap(QIcon(iconPath).pixmap(size, QIcon::Normal, QIcon::Off));
    setAlignment(Qt::AlignCenter);
}

void IconButton::setIcon(const QString& iconPath)
{
    picture = QPixmap();
    setPixmap(QIcon(iconPath).pixmap(size(), QIcon::Normal, QIcon::Off));
}

void IconButton::setIconAtIconSize(const QString& iconPath)
{
    picture = QPixmap();
    setPixmap(QIcon(iconPath).pixmap(iconSize, QIcon::Normal, QIcon::Off));
}

void IconButton::setIconPixmap(const QPixmap& pixmap)
{
    picture = pixmap;
    showPicture();
}

void IconButton::showPicture()
{
    // Only a button of a fixed size cuts its picture off: any other grows
    // around the picture with its margins.
    const bool fixed = minimumSize() == maximumSize();
    const QSize room = contentsRect().size();
    if (picture.isNull() || !fixed || room.isEmpty() ||
        (picture.width() <= room.width() && picture.height() <= room.height())) {
        setPixmap(picture);
        return;
    }
    setPixmap(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool IconButton::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    // The room changes with the size and the margins (the ring's room comes
    // after the picture, or the style changes them): the picture fits again.
    if (!picture.isNull() &&
        (event->type() == QEvent::ContentsRectChange || event->type() == QEvent::Resize))
        showPicture();
    return handled;
}

void IconButton::enterEvent(QEvent*)
{
    setCursor(Qt::PointingHandCursor);
}

void IconButton::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void IconButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit onClick();
}

void IconButton::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardReach::presses(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    emit onClick();
}

void IconButton::paintEvent(QPaintEvent* event)
{
    StyleSheetPaint::plain(this);
    QLabel::paintEvent(event);
    KeyboardReach::paintRing(this);
}
