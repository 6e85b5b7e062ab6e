#include "widgets/checkboxgroup.h"

#include "widgets/checkbox.h"

CheckBoxGroup::CheckBoxGroup(QWidget* parent) : QWidget(parent) {}

void CheckBoxGroup::addCheckBox(CheckBox* box)
{
    if (!box || boxes.contains(box))
        return;
    boxes.append(box);
    connect(box, &CheckBox::selected, this, &CheckBoxGroup::itemSelected);
    // A box that goes away leaves the group with it.
    connect(box, &QObject::destroyed, this, [this, box] { boxes.removeAll(box); });
}

void CheckBoxGroup::itemSelected()
{
    if (!exclusive)
        return;
    for (CheckBox* box : qAsConst(boxes)) {
        if (box != sender())
            box->setChecked(false);
    }
}
