#include "widgets/accessibledecoration.h"

#include "widgets/accessiblebutton.h"

#include <QAccessibleWidget>
#include <QIcon>
#include <QLabel>
#include <QWidget>

namespace {
const char kProperty[] = "quorvelDecoration";

QAccessibleInterface* decorationFactory(const QString& className, QObject* object)
{
    Q_UNUSED(className)
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!AccessibleDecoration::isMarked(widget))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Client);
}
} // namespace

void AccessibleDecoration::mark(QWidget* widget)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(decorationFactory);
    }
    widget->setProperty(kProperty, true);
    // One made before the mark reads anew.
    AccessibleButton::renew(widget);
}

bool AccessibleDecoration::isMarked(const QWidget* widget)
{
    return widget->property(kProperty).toBool();
}

QLabel* AccessibleDecoration::picture(const QString& path, int side, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setFixedSize(side, side);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QIcon(path).pixmap(QSize(side, side), QIcon::Normal, QIcon::Off));
    mark(picture);
    return picture;
}
