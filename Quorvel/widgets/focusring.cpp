#include "widgets/focusring.h"

#include "widgets/keyboardreach.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>

FocusRing::FocusRing(QAbstractScrollArea* list) : QWidget(list), list(list)
{
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    list->installEventFilter(this);
}

FocusRing::~FocusRing()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

FocusRing* FocusRing::attach(QAbstractScrollArea* list)
{
    return new FocusRing(list);
}

void FocusRing::showOver()
{
    setGeometry(list->rect());
    raise();
    show();
    // A click on a row leaves the focus where it is: the ring hears of it
    // from the application while it shows.
    qApp->installEventFilter(this);
}

void FocusRing::hideRing()
{
    qApp->removeEventFilter(this);
    hide();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        if (watched != list)
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            showOver();
        else
            hideRing();
        break;
    }
    case QEvent::FocusOut:
        if (watched == list)
            hideRing();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The mouse took over from the keyboard in the list.
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (pressed && (pressed == list || list->isAncestorOf(pressed)))
            hideRing();
        break;
    }
    case QEvent::Resize:
        if (watched == list)
            setGeometry(list->rect());
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    KeyboardReach::drawRing(this, rect());
}
