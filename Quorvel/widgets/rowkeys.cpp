#include "widgets/rowkeys.h"

#include "widgets/accessiblelist.h"
#include "widgets/customscrollarea.h"
#include "widgets/keyboardreach.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>

namespace {
// The ring over the marked row; a child of the row, so it goes with it.
class RowRing : public QWidget
{
public:
    explicit RowRing(QWidget* row) : QWidget(row)
    {
        setObjectName(QStringLiteral("RowRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { KeyboardReach::drawRing(this, rect()); }
};
} // namespace

RowKeys::Rows RowKeys::layoutRows(QLayout* layout, const char* rowClass,
                                  std::function<void()> prepare)
{
    const auto shown = [layout, rowClass, prepare] {
        if (prepare)
            prepare();
        QList<QWidget*> rows;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* row = layout->itemAt(i)->widget();
            if (row && !row->isHidden() && row->inherits(rowClass))
                rows << row;
        }
        return rows;
    };
    Rows rows;
    rows.count = [shown] { return shown().size(); };
    rows.at = [shown](int index) { return shown().value(index); };
    rows.indexOf = [shown](QWidget* row) { return shown().indexOf(row); };
    return rows;
}

RowKeys::RowKeys(QScrollArea* list, Rows rows) : QObject(list), list(list), rows(std::move(rows))
{
    // A screen reader reads it as a list of rows.
    AccessibleList::markList(list);
    list->installEventFilter(this);
    if (auto* area = qobject_cast<CustomScrollArea*>(list)) {
        area->setTabStep([this](bool next) { return tabFrom(next); });
        connect(qApp, &QApplication::focusChanged, this, &RowKeys::focusMoved);
    }
}

RowKeys::~RowKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

int RowKeys::current() const
{
    if (!marked)
        return -1;
    if (rows.indexOf)
        return rows.indexOf(marked);
    const int count = rows.count();
    for (int i = 0; i < count; ++i) {
        if (rows.at(i) == marked)
            return i;
    }
    return -1;
}

void RowKeys::reachedFirst(bool held)
{
    if (rows.atFirst && current() == 0)
        rows.atFirst(held);
}

void RowKeys::mark(int index)
{
    const int count = rows.count();
    if (count == 0) {
        marked = nullptr;
        if (ring)
            ring->hide();
        return;
    }
    QWidget* row = rows.at(qBound(0, index, count - 1));
    if (!row)
        return;
    if (marked && marked != row) {
        marked->removeEventFilter(this);
        AccessibleList::setMarked(marked, false);
    }
    marked = row;
    row->installEventFilter(this);
    AccessibleList::setMarked(row, true);
    // A list whose layout waits is laid out first, so the row is where it
    // will be painted.
    if (QWidget* contents = list->widget()) {
        if (QLayout* layout = contents->layout())
            layout->activate();
    }
    list->ensureWidgetVisible(row, 0, 0);
    showMark();
    if (list->hasFocus())
        AccessibleList::tellFocused(row);
}

void RowKeys::markWhenListed(std::function<QWidget*()> find)
{
    awaited = std::move(find);
    // Rows come into the list's contents: each new one is looked at.
    if (QWidget* contents = list->widget())
        contents->installEventFilter(this);
    keyed = true;
    list->setFocus(Qt::OtherFocusReason);
    markAwaited();
}

void RowKeys::markAwaited()
{
    QWidget* row = awaited ? awaited() : nullptr;
    if (!row)
        return;
    awaited = nullptr;
    if (QWidget* contents = list->widget())
        contents->removeEventFilter(this);
    if (!list->hasFocus())
        return;
    int index = rows.indexOf ? rows.indexOf(row) : -1;
    for (int i = 0; index < 0 && i < rows.count(); ++i) {
        if (rows.at(i) == row)
            index = i;
    }
    if (index >= 0)
        mark(index);
}

void RowKeys::showMark()
{
    if (!marked || !list->hasFocus() || !keyed) {
        if (ring)
            ring->hide();
        qApp->removeEventFilter(this);
        return;
    }
    // A click in the list while the ring shows hands it to the mouse: heard
    // from the application, since the row clicked is not the list.
    qApp->installEventFilter(this);
    if (!ring)
        ring = new RowRing(marked);
    else if (ring->parentWidget() != marked)
        ring->setParent(marked);
    ring->setGeometry(faceOf(marked));
    ring->raise();
    ring->show();
}

QRect RowKeys::faceOf(QWidget* row) const
{
    return rows.face ? rows.face(row).adjusted(-2, -2, 2, 2) & row->rect() : row->rect();
}

bool RowKeys::openFirst()
{
    if (rows.count() == 0)
        return false;
    mark(0);
    if (marked)
        rows.open(marked);
    return marked != nullptr;
}

namespace {
const char* const kApart = "rowKeysApart";

bool takesTab(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy();
}
} // namespace

void RowKeys::setApart(QWidget* part)
{
    part->setProperty(kApart, true);
}

bool RowKeys::within(const QWidget* widget) const
{
    if (!widget || !list->isAncestorOf(widget))
        return false;
    for (const QWidget* w = widget; w && w != list; w = w->parentWidget()) {
        if (w->property(kApart).toBool())
            return false;
    }
    return true;
}

QWidget* RowKeys::pastList(bool next) const
{
    for (QWidget* w = next ? list->nextInFocusChain() : list->previousInFocusChain(); w != list;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!within(w) && w->window() == list->window() && takesTab(w))
            return w;
    }
    return nullptr;
}

bool RowKeys::tabFrom(bool next)
{
    QWidget* from = QApplication::focusWidget();
    if (!within(from))
        return false;
    // The marked row's controls, in the order of the focus chain.
    QList<QWidget*> controls;
    if (marked) {
        for (QWidget* w = list->nextInFocusChain(); w != list; w = w->nextInFocusChain()) {
            if (w != marked && marked->isAncestorOf(w) && takesTab(w))
                controls << w;
        }
    }
    const int at = controls.indexOf(from);
    QWidget* to = nullptr;
    Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (next) {
        to = from == list ? controls.value(0) : (at >= 0 ? controls.value(at + 1) : nullptr);
        if (!to)
            to = pastList(true);
    } else if (at > 0) {
        to = controls.at(at - 1);
    } else if (from != list) {
        to = list;
    } else {
        to = pastList(false);
    }
    if (!to)
        return false;
    to->setFocus(reason);
    return true;
}

void RowKeys::focusMoved(QWidget* old, QWidget* now)
{
    // Only Tab reaches a control that takes no click. Coming from outside the
    // list in the same window, it moves on past the list's rows the way it
    // was going: the list itself is where the chain meets the rows.
    if (!old || !now || now == list || !within(now) || within(old) ||
        old->window() != now->window() || (now->focusPolicy() & Qt::ClickFocus) ||
        !(now->focusPolicy() & Qt::TabFocus))
        return;
    QWidget* after = old->nextInFocusChain();
    while (after != old && after != now && !takesTab(after))
        after = after->nextInFocusChain();
    const bool next = after == now;
    for (QWidget* w = now; (w = next ? w->nextInFocusChain() : w->previousInFocusChain()) != now;) {
        if (w == list || (!within(w) && takesTab(w))) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

int RowKeys::pageRows() const
{
    const int height = marked ? marked->height() : 0;
    return height > 0 ? qMax(1, list->viewport()->height() / height) : 1;
}

bool RowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (pressed && (pressed == list || list->isAncestorOf(pressed))) {
            keyed = false;
            showMark();
        }
        return false;
    }
    if (watched == marked) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && ring &&
            ring->parentWidget() == marked)
            ring->setGeometry(faceOf(marked));
        return false;
    }
    if (awaited && watched == list->widget() && event->type() == QEvent::LayoutRequest) {
        // A row came or moved (marking lays the list out first).
        markAwaited();
        return false;
    }
    if (watched != list)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A click in the list shows no ring until a key is pressed there; the
        // window coming back leaves the marking as it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason)
            keyed = false;
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
            showMark();
            return false;
        }
        // Tab comes back to the row it left, or to where the list starts.
        keyed = true;
        const int at = current();
        mark(at < 0 ? (rows.start ? rows.start() : 0) : at);
        // The list itself is told focused after this event: the row is told
        // after it, as what the keyboard is on.
        QTimer::singleShot(0, this, [this] {
            if (marked && list->hasFocus())
                AccessibleList::tellFocused(marked);
        });
        return false;
    }
    case QEvent::FocusOut:
        showMark();
        return false;
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
            marked && rows.menu) {
            rows.menu(marked);
            return true;
        }
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    keyed = true;
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    const int at = current();
    if (held == Qt::ShiftModifier && key->key() == Qt::Key_F10) {
        if (marked && rows.menu)
            rows.menu(marked);
        return true;
    }
    if (held != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
        mark(at < 0 ? 0 : at - 1);
        reachedFirst(key->isAutoRepeat());
        return true;
    case Qt::Key_Down:
        mark(at + 1);
        return true;
    case Qt::Key_Home:
        mark(0);
        reachedFirst(key->isAutoRepeat());
        return true;
    case Qt::Key_End:
        if (!rows.toEnd || !rows.toEnd())
            mark(rows.count() - 1);
        return true;
    case Qt::Key_PageUp:
        mark(qMax(0, at - pageRows()));
        reachedFirst(key->isAutoRepeat());
        return true;
    case Qt::Key_PageDown:
        mark(at + pageRows());
        return true;
    case Qt::Key_Menu:
        if (marked && rows.menu)
            rows.menu(marked);
        return true;
    default:
        break;
    }
    if (KeyboardReach::presses(key)) {
        if (at < 0)
            mark(rows.start ? rows.start() : 0);
        if (marked && rows.open)
            rows.open(marked);
        return true;
    }
    return false;
}
