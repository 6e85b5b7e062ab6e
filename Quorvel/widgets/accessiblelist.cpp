#include "widgets/accessiblelist.h"

#include "widgets/accessiblebutton.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {
const char* const kList = "quorvelList";

QAccessibleInterface* listFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kList).toBool())
        return new QAccessibleWidget(widget, QAccessible::List);
    if (className == QLatin1String("ChatWidget") || className == QLatin1String("ContactWidget") ||
        className == QLatin1String("ChatMember"))
        return new QAccessibleWidget(widget, QAccessible::ListItem);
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
