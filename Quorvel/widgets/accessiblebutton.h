#ifndef ACCESSIBLEBUTTON_H
#define ACCESSIBLEBUTTON_H

#include <QAccessibleWidget>

class QLabel;

// How a screen reader sees the kit's text, icon and two-state buttons
// (FlatButton, IconButton, DoubleStateButton: labels that click): as buttons named by their
// accessible name or, failing that, their text, with a press action that clicks them. A
// two-state button is a toggle button, pressed while its state is on; a tab button (an
// IconButtonUnreadCount) is a page tab, selected while its tab is shown, its unread count
// in its description rather than in a label of its own. A button that is one choice of
// several reads as a radio button, checked while chosen.
class AccessibleButton : public QAccessibleWidget
{
public:
    explicit AccessibleButton(QWidget* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Installs the factory once; the kit's buttons call it when made.
    static void install();
    // Any other widget a person presses (a directory's tile or row) reads
    // as a button too, named by its accessible name; a screen reader's press
    // calls its invokable press(). Call before a screen reader first asks.
    static void mark(QWidget* widget);
    // A label of links reached by keys reads as a link named by its links'
    // words; a screen reader's press opens its first link, as a click does.
    static void markLink(QLabel* label);
    // Qt makes a widget's interface as the widget gets its parent, while it
    // is still being made (as its base class): one made so is dropped, so
    // that the next ask goes through the factories. Call once the widget
    // reads as it should (its class made, its marks set).
    static void renew(QWidget* widget);
    // A tab button is selected or not; a screen reader is told of a change.
    static void setSelected(QWidget* tab, bool selected);
    // A two-state button's state changed: a screen reader is told.
    static void toggled(QWidget* button);
    // A button that is one choice of several (a scale among scales) reads
    // as a radio button, checked while it is the one chosen; a screen
    // reader is told of a change.
    static void setChosen(QWidget* button, bool chosen);
};

#endif // ACCESSIBLEBUTTON_H
