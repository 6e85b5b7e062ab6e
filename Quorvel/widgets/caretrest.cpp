#include "widgets/caretrest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretRest::CaretRest(QObject* parent)
    : QObject(parent), flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    idle.setSingleShot(true);
    idle.setInterval(restAfter);
    connect(&idle, &QTimer::timeout, this, &CaretRest::rest);
    qApp->installEventFilter(this);
    idle.start();
}

CaretRest::~CaretRest()
{
    wake();
}

void CaretRest::setRestAfter(int ms)
{
    idle.setInterval(ms);
    if (!rests)
        idle.start();
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::ApplicationActivate:
        wake();
        idle.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretRest::rest()
{
    if (rests || flashTime <= 0)
        return;
    rests = true;
    // With no period the fields stop their blinking and show the caret.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretRest::wake()
{
    if (!rests)
        return;
    rests = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
}
