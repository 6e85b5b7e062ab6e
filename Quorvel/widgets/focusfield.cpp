#include "widgets/focusfield.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
bool takesFocus(QWidget* root, QWidget* w)
{
    return root->isAncestorOf(w) && w->isVisibleTo(root) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus);
}

bool isTextField(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}
} // namespace

QWidget* FocusField::first(QWidget* root)
{
    if (!root)
        return nullptr;
    QWidget* firstTaker = nullptr;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!takesFocus(root, w))
            continue;
        if (isTextField(w))
            return w;
        if (!firstTaker)
            firstTaker = w;
    }
    return firstTaker;
}

void FocusField::into(QWidget* root)
{
    if (!root)
        return;
    if (QWidget* field = first(root)) {
        field->setFocus(Qt::PopupFocusReason);
        return;
    }
    if (root->focusPolicy() == Qt::NoFocus)
        root->setFocusPolicy(Qt::ClickFocus);
    root->setFocus(Qt::PopupFocusReason);
}

bool FocusField::step(QWidget* root, bool forward)
{
    if (!root)
        return false;
    QList<QWidget*> takers;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (takesFocus(root, w) && !takers.contains(w))
            takers << w;
    }
    if (takers.isEmpty())
        return false;
    const int at = takers.indexOf(QApplication::focusWidget());
    QWidget* next;
    if (at < 0)
        next = forward ? takers.constFirst() : takers.constLast();
    else
        next = takers.at((at + (forward ? 1 : -1) + takers.size()) % takers.size());
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget* FocusField::outside(QWidget* root)
{
    QWidget* focused = QApplication::focusWidget();
    // A window in the background keeps its own focus for when it is back.
    if (!focused && root)
        focused = root->window()->focusWidget();
    if (!focused || focused == root || (root && root->isAncestorOf(focused)))
        return nullptr;
    return focused;
}

void FocusField::giveBack(QPointer<QWidget>& home)
{
    QWidget* back = home;
    home = nullptr;
    // A control shown only while it has the keyboard (a row's delete link)
    // hid when the overlay took it: the keyboard goes to the nearest shown
    // control holding it instead of to nowhere.
    if (back && back->isHidden() && back->parentWidget() && back->parentWidget()->isVisible()) {
        QWidget* up = back->parentWidget();
        while (up && !up->isWindow() && !(up->focusPolicy() & Qt::TabFocus))
            up = up->parentWidget();
        back = up && !up->isWindow() ? up : nullptr;
    }
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::PopupFocusReason);
}
