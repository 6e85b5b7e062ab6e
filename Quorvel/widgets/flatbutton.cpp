#include "widgets/flatbutton.h"

#include "widgets/accessiblebutton.h"
#include "widgets/fonts.h"
#include "widgets/keyboardreach.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

FlatButton::FlatButton(QWidget* parent) : QLabel(parent)
{
    AccessibleButton::install();
    // Every button is reached by Tab (never taken by a click), with room
    // for the ring around its text.
    KeyboardReach::enable(this);
    setTextFormat(Qt::PlainText);
    setFont(Fonts::getFont(20));
}

FlatButton::FlatButton(const QString& text, QWidget* parent) : FlatButton(parent)
{
    setText(text);
    setAlignment(Qt::AlignCenter);
}

FlatButton::FlatButton(const QString& text, const QSize& size, QWidget* parent)
    : FlatButton(text, parent)
{
    resize(size);
}

void FlatButton::setTextAlignment(Qt::Alignment alignment)
{
    setAlignment(alignment);
}

void FlatButton::enterEvent(QEvent*)
{
    // The hand only over a button that can be pressed.
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    emit mouseEntered();
}

void FlatButton::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
    emit mouseLeft();
}

void FlatButton::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Disabled, a button of any look is drawn faded.
    if (isEnabled()) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(0.4);
    setGraphicsEffect(faded);
}

// Presses go on to the label as before (which passes them to the widgets
// behind it); the button only notes them.
void FlatButton::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    lastPress = event->timestamp();
}

void FlatButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double-click stands for a press only when the
    // first one was on this button too.
    const ulong interval =
        ulong(qMax(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    const bool firstWasHere = lastPress != 0 && event->timestamp() >= lastPress &&
                              event->timestamp() - lastPress <= interval;
    pressed = firstWasHere;
    if (firstWasHere)
        lastPress = event->timestamp();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!pressed)
        return;
    pressed = false;
    emit onClick();
}

void FlatButton::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardReach::presses(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    emit onClick();
}

void FlatButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    KeyboardReach::paintRing(this);
}
