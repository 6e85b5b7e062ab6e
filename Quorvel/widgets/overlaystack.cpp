#include "widgets/overlaystack.h"

#include "widgets/focusfield.h"
#include "widgets/keyboardreach.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

// Sees Escape, Tab and Shift+Tab on their way to any widget while an overlay
// is open: Escape closes the top overlay, Tab goes round its controls and
// never to the window behind it.
class EscapeKey : public QObject
{
public:
    explicit EscapeKey(OverlayStack* stack) : QObject(stack), stack(stack) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (KeyboardReach::escapes(event))
            return stack->escape(window);
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QWidget* top = stack->top(window);
        if (!top || !top->isVisible())
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        return FocusField::step(top, forward);
    }

private:
    OverlayStack* stack;
};

namespace {
QPointer<OverlayStack> stackInstance;
}

OverlayStack::OverlayStack(QObject* parent) : QObject(parent), keys(new EscapeKey(this)) {}

OverlayStack* OverlayStack::instance()
{
    if (!stackInstance)
        stackInstance = new OverlayStack(qApp);
    return stackInstance;
}

int OverlayStack::indexOf(const QObject* overlay) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).overlay == overlay)
            return i;
    }
    return -1;
}

void OverlayStack::watch(QWidget* widget)
{
    // Installed again, the filter comes first: a host's filter that takes
    // the overlay's hiding for itself is asked after this one.
    widget->installEventFilter(this);
    if (watched.contains(widget))
        return;
    watched.insert(widget);
    connect(widget, &QObject::destroyed, this, &OverlayStack::forget);
}

void OverlayStack::opened(QWidget* overlay, std::function<void()> dismiss)
{
    if (!overlay)
        return;
    watch(overlay);
    push(overlay, std::move(dismiss));
}

void OverlayStack::track(QWidget* overlay, std::function<void()> escape)
{
    if (!overlay)
        return;
    ownEscapes.insert(overlay, std::move(escape));
    watch(overlay);
    if (overlay->isVisible())
        push(overlay, {});
}

void OverlayStack::rehome(QWidget* going, QWidget* to)
{
    if (!going)
        return;
    for (Entry& entry : entries) {
        if (entry.home && (entry.home == going || going->isAncestorOf(entry.home)))
            entry.home = to;
    }
    QWidget* focused = QApplication::focusWidget();
    if (to && focused && (focused == going || going->isAncestorOf(focused)))
        to->setFocus(Qt::OtherFocusReason);
}

void OverlayStack::closing(QWidget* overlay)
{
    const int at = indexOf(overlay);
    QWidget* focused = QApplication::focusWidget();
    if (at >= 0 && focused && (focused == overlay || overlay->isAncestorOf(focused)))
        FocusField::giveBack(entries[at].home);
}

QWidget* OverlayStack::top(const QWidget* window) const
{
    for (int i = entries.size() - 1; i >= 0; --i) {
        QWidget* overlay = entries.at(i).overlay;
        if (overlay && overlay->window() == window)
            return overlay;
    }
    return nullptr;
}

void OverlayStack::push(QWidget* overlay, std::function<void()> dismiss)
{
    const int at = indexOf(overlay);
    if (at >= 0) {
        // Shown by its host while already open on its own.
        if (dismiss)
            entries[at].dismiss = std::move(dismiss);
        return;
    }
    Entry entry;
    entry.overlay = overlay;
    entry.dismiss = std::move(dismiss);
    entry.home = FocusField::outside(overlay);
    entries.append(entry);
    if (entries.size() == 1)
        qApp->installEventFilter(keys);
    FocusField::into(overlay);
}

void OverlayStack::remove(int index)
{
    const Entry gone = entries.takeAt(index);
    QWidget* overlay = gone.overlay;
    // An overlay opened from inside this one (a form chosen in the side menu
    // as it slides away) gives the keyboard back to where this one would.
    for (int i = index; i < entries.size(); ++i) {
        QWidget* home = entries.at(i).home;
        if (!home || (overlay && (home == overlay || overlay->isAncestorOf(home))))
            entries[i].home = gone.home;
    }
    if (index == entries.size()) {
        // Only a keyboard that was in the overlay, or is nowhere now, goes
        // back; one the person took elsewhere meanwhile stays there.
        QWidget* focused = QApplication::focusWidget();
        if (!focused && overlay)
            focused = overlay->window()->focusWidget();
        if (!focused || !focused->isVisible() ||
            (overlay && (focused == overlay || overlay->isAncestorOf(focused)))) {
            QPointer<QWidget> home = gone.home;
            const bool homeTakesIt = home && home->isVisible() && home->isEnabled();
            FocusField::giveBack(home);
            // With nowhere to go back to, the keyboard leaves with the
            // overlay instead of passing to whatever control comes next in
            // the window; the window then gives it to the chat.
            if (!homeTakesIt && focused && focused == QApplication::focusWidget() && overlay &&
                (focused == overlay || overlay->isAncestorOf(focused)))
                focused->clearFocus();
        }
    }
    if (entries.isEmpty())
        qApp->removeEventFilter(keys);
    emit uncovered();
}

void OverlayStack::forget(QObject* widget)
{
    watched.remove(widget);
    ownEscapes.remove(widget);
    for (int i = entries.size() - 1; i >= 0; --i) {
        // A deleted overlay's pointer is already empty.
        if (!entries.at(i).overlay)
            remove(i);
    }
}

bool OverlayStack::escape(QWidget* window)
{
    for (int i = entries.size() - 1; i >= 0; --i) {
        QWidget* overlay = entries.at(i).overlay;
        if (!overlay || overlay->window() != window)
            continue;
        // The overlay's own way out first, else what its host offers; with
        // neither, the key goes on to the widgets as usual.
        const std::function<void()> own = ownEscapes.value(overlay);
        const std::function<void()> action = own ? own : entries.at(i).dismiss;
        if (!action)
            return false;
        action();
        return true;
    }
    return false;
}

bool OverlayStack::eventFilter(QObject* object, QEvent* event)
{
    // Shown or hidden with its window (minimised, restored) changes nothing.
    if (event->spontaneous())
        return false;
    if (event->type() == QEvent::Show) {
        if (ownEscapes.contains(object))
            push(static_cast<QWidget*>(object), {});
    } else if (event->type() == QEvent::Hide) {
        const int at = indexOf(object);
        if (at >= 0)
            remove(at);
    }
    return false;
}

bool OverlayStack::inSight(const QWidget* widget, const QRect& part)
{
    if (!widget || part.isEmpty() || !widget->isVisible())
        return false;
    QWidget* top = widget->window();
    if (top->isMinimized())
        return false;
    // Its middle and corners: a small thing drawn over one of them (a toast,
    // a shadow) does not hide the rest.
    const QRect inner = part.width() > 4 && part.height() > 4 ? part.adjusted(2, 2, -2, -2) : part;
    const QPoint points[] = {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(),
                             inner.bottomRight()};
    const QWidget* popup = QApplication::activePopupWidget();
    for (const QPoint& point : points) {
        const QPoint global = widget->mapToGlobal(point);
        // A popup window of its own (a full-screen viewer) over the window.
        if (popup && popup->window() != top && popup->window()->geometry().contains(global))
            continue;
        const QWidget* drawn = top->childAt(top->mapFromGlobal(global));
        if (drawn && (drawn == widget || widget->isAncestorOf(drawn)))
            return true;
    }
    return false;
}
