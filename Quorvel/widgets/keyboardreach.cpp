#include "widgets/keyboardreach.h"

#include "widgets/accessiblebutton.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace {
// A label of links reached by Tab lands on its first link (Shift+Tab on its
// last) instead of on the label around them, where nothing shows the focus.
class LinkLanding : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Space opens the link that has the keyboard, as Return does and as
        // Space presses a button.
        if (event->type() == QEvent::KeyPress && !delivering) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool back = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier);
            if (back || (key->key() == Qt::Key_Tab && mods == Qt::NoModifier))
                return step(static_cast<QLabel*>(watched), event, back);
            if (key->key() != Qt::Key_Space ||
                (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                return false;
            QKeyEvent open(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            delivering = true;
            QCoreApplication::sendEvent(watched, &open);
            delivering = false;
            return true;
        }
        if (event->type() != QEvent::FocusIn || delivering)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        // The label takes the focus first (its links come alive then), and
        // then steps onto the link at that end.
        delivering = true;
        QCoreApplication::sendEvent(watched, event);
        delivering = false;
        QKeyEvent step(QEvent::KeyPress,
                       reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &step);
        return true;
    }

private:
    // Tab and Shift+Tab go from link to link and then on out of the label.
    // The label's own step back from its first link lands on that link
    // again: the keyboard would stay there for good, so it goes on to the
    // widget before.
    bool step(QLabel* label, QEvent* event, bool back)
    {
        const int before = label->selectionStart();
        delivering = true;
        QCoreApplication::sendEvent(label, event);
        delivering = false;
        if (!label->hasFocus() || label->selectionStart() != before)
            return true;
        QWidget* next = label;
        for (int i = 0; i < 1000; ++i) {
            next = back ? next->previousInFocusChain() : next->nextInFocusChain();
            if (!next || next == label)
                return true;
            if (next->window() == label->window() && next->isVisible() && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
                next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
        return true;
    }

    bool delivering = false;
};

// Room for the ring around a label's text. A frame sets its contents margins
// to its frame's widths whenever its style changes (a form shown in another
// part of a styled window is restyled): the room is given back each time.
class RingRoom : public QObject
{
public:
    explicit RingRoom(QLabel* label) : QObject(label), label(label)
    {
        setObjectName(QStringLiteral("RingRoom"));
        label->installEventFilter(this);
        keep();
    }

    void keep()
    {
        QMargins margins = label->contentsMargins();
        const QMargins wanted(qMax(margins.left(), 4), qMax(margins.top(), 2),
                              qMax(margins.right(), 4), qMax(margins.bottom(), 2));
        if (wanted != margins)
            label->setContentsMargins(wanted);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Heard after the change; a margin set again within the room sends
        // it once more and stops there.
        if (event->type() == QEvent::ContentsRectChange)
            keep();
        return false;
    }

private:
    QLabel* label;
};
} // namespace

void KeyboardReach::enable(QWidget* widget)
{
    // By Tab only: a click on it leaves the keyboard where it was.
    widget->setFocusPolicy(Qt::TabFocus);
    // Room for the ring, so it never covers the text.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->findChild<QObject*>(QStringLiteral("RingRoom"), Qt::FindDirectChildrenOnly))
            new RingRoom(label);
    }
}

void KeyboardReach::enableLinks(QLabel* label)
{
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->installEventFilter(new LinkLanding(label));
    // A screen reader reads and presses it as the link it is.
    AccessibleButton::markLink(label);
}

bool KeyboardReach::escapes(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

bool KeyboardReach::stepRow(QWidget* row, const QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !row->parentWidget())
        return false;
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    QList<QWidget*> rows;
    for (QObject* child : row->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling && !sibling->isHidden() && (sibling->focusPolicy() & Qt::TabFocus) &&
            sibling->isEnabled())
            rows << sibling;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const int at = rows.indexOf(row);
    if (at < 0)
        return false;
    int next = at;
    if (key == Qt::Key_Up)
        next = qMax(0, at - 1);
    else if (key == Qt::Key_Down)
        next = qMin(rows.size() - 1, at + 1);
    else if (key == Qt::Key_Home)
        next = 0;
    else
        next = rows.size() - 1;
    QWidget* target = rows.at(next);
    target->setFocus(key == Qt::Key_Up || key == Qt::Key_Home ? Qt::BacktabFocusReason
                                                              : Qt::TabFocusReason);
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(target, 0, 0);
            break;
        }
    }
    return true;
}

bool KeyboardReach::presses(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
           event->key() == Qt::Key_Enter;
}

void KeyboardReach::paintRing(QWidget* widget)
{
    paintRing(widget, widget->rect());
}

void KeyboardReach::paintRing(QWidget* widget, const QRect& part)
{
    if (widget->hasFocus())
        drawRing(widget, part);
}

void KeyboardReach::drawRing(QWidget* widget, const QRect& part)
{
    QPainter painter(widget);
    drawRing(&painter, part);
}

void KeyboardReach::drawRing(QPainter* painter, const QRect& part)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Orange against the blue buttons and the grey pages alike.
    QPen pen(QColor(0xf5, 0x7c, 0x00));
    pen.setWidth(2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(part).adjusted(1, 1, -1, -1), 4, 4);
    painter->restore();
}
