#ifndef SHELLCLICKS_H
#define SHELLCLICKS_H

#include "shell/menuitem.h"
#include "shell/messengermainwindow.h"
#include "shell/slidingmenu.h"

#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

// Clicks on the main window's menu and screens, where a person clicks.
namespace ShellClicks {

inline MenuItem* menuRow(MessengerMainWindow& window, const QString& id)
{
    for (MenuItem* item : window.getSlidingMenu()->findChildren<MenuItem*>()) {
        if (item->getId() == id)
            return item;
    }
    return nullptr;
}

inline void clickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// A check box takes clicks on its box and its text only, wherever the
// layout stretched it.
inline void clickBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect hit = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, hit.center());
}

} // namespace ShellClicks

#endif // SHELLCLICKS_H
