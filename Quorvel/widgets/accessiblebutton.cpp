#include "widgets/accessiblebutton.h"

#include "widgets/accessibledecoration.h"
#include "widgets/doublestatebutton.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {
const char* const kPressable = "quorvelPressable";
const char* const kSelected = "quorvelSelected";
const char* const kLink = "quorvelLink";

bool isLink(const QWidget* widget)
{
    return widget->property(kLink).toBool() && qobject_cast<const QLabel*>(widget);
}

// The links of a rich text: each one's address and words.
QList<QPair<QString, QString>> linksOf(const QString& richText)
{
    static const QRegularExpression anchor(
        QStringLiteral("<a\\s[^>]*href\\s*=\\s*[\"']([^\"']*)[\"'][^>]*>(.*?)</a>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<QPair<QString, QString>> links;
    QRegularExpressionMatchIterator it = anchor.globalMatch(richText);
    while (it.hasNext()) {
        const QRegularExpressionMatch found = it.next();
        links.append({found.captured(1),
                      QTextDocumentFragment::fromHtml(found.captured(2)).toPlainText().trimmed()});
    }
    return links;
}

const char* const kChosen = "quorvelChosen";

bool isChoice(const QWidget* widget)
{
    return widget->property(kChosen).isValid();
}

bool isTab(const QWidget* widget)
{
    return widget->inherits("IconButtonUnreadCount");
}

const DoubleStateButton* toggleOf(const QWidget* widget)
{
    return qobject_cast<const DoubleStateButton*>(widget);
}

QAccessibleInterface* buttonFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // A picture that also answers the mouse, beside a button doing the same,
    // is not a second button to a screen reader.
    if (AccessibleDecoration::isMarked(static_cast<QWidget*>(object)))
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

QAccessible::Role AccessibleButton::role() const
{
    if (isTab(widget()))
        return QAccessible::PageTab;
    if (isLink(widget()))
        return QAccessible::Link;
    if (isChoice(widget()))
        return QAccessible::RadioButton;
    return QAccessible::Button;
}

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (isTab(widget())) {
        state.selectable = true;
        state.selected = widget()->property(kSelected).toBool();
    } else if (isChoice(widget())) {
        state.checkable = true;
        state.checked = widget()->property(kChosen).toBool();
    } else if (const DoubleStateButton* toggle = toggleOf(widget())) {
        state.checkable = true;
        state.checked = toggle->getState();
        state.pressed = state.checked;
    }
    return state;
}

int AccessibleButton::childCount() const
{
    // A tab's badge is told in its description.
    return isTab(widget()) ? 0 : QAccessibleWidget::childCount();
}

QAccessibleInterface* AccessibleButton::child(int index) const
{
    return isTab(widget()) ? nullptr : QAccessibleWidget::child(index);
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        QString name = widget()->accessibleName();
        if (name.isEmpty() && isLink(widget())) {
            QStringList words;
            for (const auto& link : linksOf(static_cast<const QLabel*>(widget())->text()))
                words << link.second;
            name = words.join(QLatin1Char(' '));
        } else if (name.isEmpty()) {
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
    if (actionName == pressAction() && widget()->isEnabled() && isLink(widget())) {
        const auto links = linksOf(static_cast<QLabel*>(widget())->text());
        if (!links.isEmpty())
            QMetaObject::invokeMethod(widget(), "linkActivated",
                                      Q_ARG(QString, links.first().first));
        return;
    }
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

void AccessibleButton::setSelected(QWidget* tab, bool selected)
{
    if (tab->property(kSelected).toBool() == selected && tab->property(kSelected).isValid())
        return;
    tab->setProperty(kSelected, selected);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(tab, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleButton::setChosen(QWidget* button, bool chosen)
{
    const bool changed = button->property(kChosen).isValid() && button->property(kChosen) != chosen;
    button->setProperty(kChosen, chosen);
    if (changed)
        toggled(button);
}

void AccessibleButton::toggled(QWidget* button)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State change;
    change.checked = true;
    change.pressed = true;
    QAccessibleStateChangeEvent event(button, change);
    QAccessible::updateAccessibility(&event);
}

void AccessibleButton::mark(QWidget* widget)
{
    install();
    widget->setProperty(kPressable, true);
    renew(widget);
}

void AccessibleButton::markLink(QLabel* label)
{
    label->setProperty(kLink, true);
    mark(label);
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
