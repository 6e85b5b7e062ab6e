#include "widgets/checkboxgroup.h"

#include "widgets/checkbox.h"

CheckBoxGroup::CheckBoxGroup(QWidget* parent) : QWidget(parent) {}

void CheckBoxGroup::addCheckBox(CheckBox* box)
{
    if (!box || boxes.contains(box))
        return;
    // Boxes that went away meanwhile leave the group.
    boxes.removeAll(nullptr);
    boxes.append(box);
    connect(box, &CheckBox::selected, this, &CheckBoxGroup::itemSelected);
}

void CheckBoxGroup::itemSelected()
{
    if (!exclusive)
        return;
    // A copy: a box's own signals may change the group meanwhile.
    const QList<QPointer<CheckBox>> current = boxes;
    for (const QPointer<CheckBox>& box : current) {
        if (box && box != sender())
            box->setChecked(false);
    }
}
