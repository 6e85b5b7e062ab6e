#ifndef ACCESSIBLECHECK_H
#define ACCESSIBLECHECK_H

#include <QAccessibleWidget>

// How a screen reader sees the kit's check boxes and radio buttons (CheckBox,
// RadioButton: a picture beside a caption; a contact selector's row): as a check box or a radio
// button named by its caption, checkable, with its checked state, and a toggle action that clicks
// it as the mouse does.
class AccessibleCheck : public QAccessibleWidget
{
public:
    AccessibleCheck(QWidget* box, QAccessible::Role role);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Installs the factory once; the kit's boxes call it when made.
    static void install();
    // Tells a screen reader that the box was ticked or cleared.
    static void changed(QWidget* box);
};

#endif // ACCESSIBLECHECK_H
