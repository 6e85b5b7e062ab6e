#include "widgets/accessiblebutton.h"

#include <QLabel>

namespace {
const char* const kPressable = "quorvelPressable";

QAccessibleInterface* buttonFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(kPressable).toBool())
        return new AccessibleButton(static_cast<QWidget*>(object));
    if (className == QLatin1String("FlatButton") || className == QLatin1String("IconButton") ||
        className == QLatin1String("DoubleStateButton"))
        return new AccessibleButton(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

AccessibleButton::AccessibleButton(QWidget* button) : QAccessibleWidget(button, QAccessible::Button)
{
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        QString name = widget()->accessibleName();
        if (name.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                name = label->text();
        }
        return name;
    }
    return QAccessibleWidget::text(t);
}

QStringList AccessibleButton::actionNames() const
{
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString& actionName)
{
    if (actionName == pressAction() && widget()->isEnabled()) {
        // A two-state button flips as a click flips it; the others click.
        const QMetaObject* meta = widget()->metaObject();
        for (const char* press : {"press", "onClick", "clicked"}) {
            if (meta->indexOfMethod(QByteArray(press) + "()") >= 0) {
                QMetaObject::invokeMethod(widget(), press);
                break;
            }
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void AccessibleButton::mark(QWidget* widget)
{
    install();
    widget->setProperty(kPressable, true);
    renew(widget);
}

void AccessibleButton::renew(QWidget* widget)
{
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void AccessibleButton::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(buttonFactory);
}
