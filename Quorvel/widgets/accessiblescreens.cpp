#include "widgets/accessiblescreens.h"

#include "widgets/accessiblebutton.h"
#include "widgets/overlaystack.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
const char* const kScreen = "quorvelScreen";
const char* const kCovered = "quorvelCovered";
const char* const kPane = "quorvelPane";

QList<QPointer<QWidget>>& screens()
{
    static QList<QPointer<QWidget>> all;
    return all;
}

// A screen, showing only while a person sees part of it; of what it holds,
// only the parts a person sees (a panel laid over the rest leaves the rest
// out).
class AccessibleScreen : public QAccessibleWidget
{
public:
    explicit AccessibleScreen(QWidget* screen)
        : QAccessibleWidget(screen, screen->property(kPane).toBool() ? QAccessible::Pane
                                                                     : QAccessible::Client)
    {
    }

    int childCount() const override { return shownChildren().size(); }
    QAccessibleInterface* child(int index) const override { return shownChildren().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return shownChildren().indexOf(const_cast<QAccessibleInterface*>(child));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Out of sight: the bridge reads a screen as showing unless it is
        // invisible.
        if (!state.invisible && AccessibleScreens::covered(widget())) {
            state.offscreen = true;
            state.invisible = true;
        }
        return state;
    }

private:
    QList<QAccessibleInterface*> shownChildren() const
    {
        QList<QAccessibleInterface*> shown;
        const int all = QAccessibleWidget::childCount();
        for (int i = 0; i < all; ++i) {
            QAccessibleInterface* part = QAccessibleWidget::child(i);
            if (!part)
                continue;
            auto* widget = qobject_cast<QWidget*>(part->object());
            if (widget && widget->isVisible() && !OverlayStack::inSight(widget, widget->rect()))
                continue;
            shown << part;
        }
        return shown;
    }
};

// The popup windows shown now (menus, a picker's popup list): Qt leaves
// them out of the application's children.
QList<QWidget*> shownPopups()
{
    QList<QWidget*> popups;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::Popup && top->isVisible())
            popups << top;
    }
    return popups;
}

// The program: its windows, and the popups shown over them.
class AccessibleProgram : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + shownPopups().size();
    }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        return QAccessible::queryAccessibleInterface(shownPopups().value(index - windows));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child)
            return window;
        const int popup = shownPopups().indexOf(qobject_cast<QWidget*>(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }
};

QAccessibleInterface* screensFactory(const QString& className, QObject* object)
{
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new AccessibleProgram;
    if (object && object->isWidgetType() && object->property(kScreen).toBool())
        return new AccessibleScreen(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

void AccessibleScreens::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(screensFactory);
    // The program's tree may have been read before: read anew.
    if (qApp) {
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(qApp))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QObject::connect(OverlayStack::instance(), &OverlayStack::uncovered, qApp,
                     [] { AccessibleScreens::coverChanged(); });
}

void AccessibleScreens::markScreen(QWidget* screen)
{
    install();
    screen->setProperty(kScreen, true);
    screens() << screen;
    AccessibleButton::renew(screen);
}

void AccessibleScreens::markPane(QWidget* pane)
{
    pane->setProperty(kPane, true);
    markScreen(pane);
}

bool AccessibleScreens::covered(const QWidget* screen)
{
    return screen->isVisible() && !OverlayStack::inSight(screen, screen->rect());
}

void AccessibleScreens::coverChanged()
{
    QList<QPointer<QWidget>>& all = screens();
    all.removeAll(nullptr);
    for (const QPointer<QWidget>& screen : all) {
        const bool now = covered(screen);
        if (screen->property(kCovered).toBool() == now)
            continue;
        screen->setProperty(kCovered, now);
        if (QAccessible::isActive()) {
            QAccessibleEvent event(screen, now ? QAccessible::ObjectHide : QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&event);
        }
    }
}
