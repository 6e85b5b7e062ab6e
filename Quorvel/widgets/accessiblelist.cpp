#include "widgets/accessiblelist.h"

#include "widgets/accessiblebutton.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {
const char* const kList = "quorvelList";
const char* const kMarked = "quorvelMarked";

// A row of a list: named by itself, focused while marked in a list that has
// the keyboard.
class AccessibleRow : public QAccessibleWidget
{
public:
    explicit AccessibleRow(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.selectable = true;
        const bool marked = widget()->property(kMarked).toBool();
        state.selected = marked;
        // A row that takes the keyboard itself (a member row) is focused
        // while it has it, as much as one its list marks.
        state.focused = widget()->hasFocus() || (marked && listHasFocus());
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString spoken;
            if (widget()->metaObject()->indexOfMethod("spokenText()") >= 0)
                QMetaObject::invokeMethod(widget(), "spokenText", Q_RETURN_ARG(QString, spoken));
            return spoken;
        }
        return QAccessibleWidget::text(t);
    }

private:
    bool listHasFocus() const
    {
        for (QWidget* up = widget()->parentWidget(); up; up = up->parentWidget()) {
            if (up->property(kList).toBool())
                return up->hasFocus();
        }
        return false;
    }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kList).toBool())
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == QLatin1String("ChatWidget") || className == QLatin1String("ContactWidget") ||
        className == QLatin1String("ChatMember") || className == QLatin1String("ChatMessageWidget"))
        return new AccessibleRow(widget);
    return nullptr;
}
} // namespace

void AccessibleList::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(listFactory);
}

void AccessibleList::markList(QWidget* list)
{
    install();
    list->setProperty(kList, true);
    AccessibleButton::renew(list);
}

void AccessibleList::setMarked(QWidget* row, bool marked)
{
    if (row->property(kMarked).toBool() == marked)
        return;
    row->setProperty(kMarked, marked);
    if (QAccessible::isActive() && row->isVisible()) {
        QAccessible::State change;
        change.selected = true;
        QAccessibleStateChangeEvent event(row, change);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleList::tellFocused(QWidget* row)
{
    if (!QAccessible::isActive() || !row->isVisible())
        return;
    QAccessibleEvent focused(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}
