#include "widgets/announcer.h"

#include "widgets/accessiblebutton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace {
const char* const kAlert = "quorvelAlert";
const char* const kLineName = "AnnouncementLine";

// An alert: a screen reader speaks it when it shows.
class AccessibleAlert : public QAccessibleWidget
{
public:
    explicit AccessibleAlert(QWidget* widget) : QAccessibleWidget(widget, QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        // Its own words and those of its labels, in the order made.
        QStringList words;
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            words << label->text();
        for (const QLabel* label : widget()->findChildren<QLabel*>()) {
            if (!label->isHidden() && !label->text().trimmed().isEmpty())
                words << label->text();
        }
        return words.join(QStringLiteral(": "));
    }
};

QAccessibleInterface* alertFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(kAlert).toBool())
        return new AccessibleAlert(static_cast<QWidget*>(object));
    return nullptr;
}

// The window's line for texts with no widget of their own: a speck in its
// corner that mice pass through and the keyboard never reaches.
QWidget* lineOf(QWidget* window, bool make)
{
    auto* line = window->findChild<QWidget*>(QLatin1String(kLineName), Qt::FindDirectChildrenOnly);
    if (line || !make)
        return line;
    line = new QWidget(window);
    line->setObjectName(QLatin1String(kLineName));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAttribute(Qt::WA_NoSystemBackground);
    line->setFocusPolicy(Qt::NoFocus);
    line->setGeometry(0, 0, 1, 1);
    Announcer::markAlert(line);
    return line;
}
} // namespace

void Announcer::markAlert(QWidget* widget)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(alertFactory);
    }
    widget->setProperty(kAlert, true);
    AccessibleButton::renew(widget);
}

void Announcer::tell(QWidget* alert)
{
    if (!alert || !alert->isVisible() || !QAccessible::isActive())
        return;
    QAccessibleEvent named(alert, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(alert, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void Announcer::announce(QWidget* from, const QString& text)
{
    if (!from || text.trimmed().isEmpty())
        return;
    QWidget* line = lineOf(from->window(), true);
    line->setAccessibleName(text);
    line->raise();
    if (line->isHidden())
        line->show();
    else
        tell(line);
}

QString Announcer::lastAnnounced(const QWidget* window)
{
    QWidget* line = window ? lineOf(const_cast<QWidget*>(window), false) : nullptr;
    return line ? line->accessibleName() : QString();
}
