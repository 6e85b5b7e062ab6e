#include "widgets/accessiblecheck.h"

#include "widgets/checkbox.h"
#include "widgets/icontact.h"
#include "widgets/radiobutton.h"

namespace {
QAccessibleInterface* checkFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("CheckBox"))
        return new AccessibleCheck(widget, QAccessible::CheckBox);
    if (className == QLatin1String("RadioButton"))
        return new AccessibleCheck(widget, QAccessible::RadioButton);
    if (className == QLatin1String("IContact"))
        return new AccessibleCheck(widget, QAccessible::CheckBox);
    return nullptr;
}

bool isChecked(const QWidget* box)
{
    if (const auto* check = qobject_cast<const CheckBox*>(box))
        return check->isChecked();
    if (const auto* radio = qobject_cast<const RadioButton*>(box))
        return radio->isSelected();
    if (const auto* contact = qobject_cast<const IContact*>(box))
        return contact->isSelected();
    return false;
}
} // namespace

AccessibleCheck::AccessibleCheck(QWidget* box, QAccessible::Role role)
    : QAccessibleWidget(box, role)
{
}

QAccessible::State AccessibleCheck::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = isChecked(widget());
    return state;
}

QStringList AccessibleCheck::actionNames() const
{
    return QStringList(toggleAction()) + QAccessibleWidget::actionNames();
}

void AccessibleCheck::doAction(const QString& actionName)
{
    if (actionName != toggleAction() || !widget()->isEnabled()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    if (auto* check = qobject_cast<CheckBox*>(widget()))
        check->imageClicked();
    else if (auto* contact = qobject_cast<IContact*>(widget()))
        contact->avatarClick();
    else
        QMetaObject::invokeMethod(widget(), "_clicked");
}

void AccessibleCheck::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(checkFactory);
}

void AccessibleCheck::changed(QWidget* box)
{
    if (!QAccessible::isActive() || !box->isVisible())
        return;
    QAccessible::State change;
    change.checked = true;
    QAccessibleStateChangeEvent event(box, change);
    QAccessible::updateAccessibility(&event);
}
