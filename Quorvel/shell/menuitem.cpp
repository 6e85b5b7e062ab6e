#include "shell/menuitem.h"
#include "widgets/accessibledecoration.h"

#include "widgets/accessiblebutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/keyboardreach.h"
#include "widgets/stylesheetpaint.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
} // namespace

MenuItem::MenuItem(const QString& label, const QString& iconPath, const QString& id,
                   QWidget* parent)
    : QWidget(parent), kind(Action), id(id)
{
    setObjectName(QStringLiteral("MenuItemMenuAction"));
    QHBoxLayout* layout = rowLayout(this);
    const QSize iconSize(scaleValue(20), scaleValue(20));
    icon.setPixmap(QIcon(iconPath).pixmap(iconSize, QIcon::Normal, QIcon::Off));
    icon.resize(iconSize);
    // The entry's words say what it is: its icon is no picture to read.
    AccessibleDecoration::mark(&icon);
    text.setFont(Fonts::getFont(baseFontSize));
    // Menu labels are the program's own texts, never markup.
    text.setTextFormat(Qt::PlainText);
    text.setText(label);
    setAccessibleName(label);
    KeyboardReach::enable(this);
    // A screen reader reads it as a button and presses it.
    AccessibleButton::mark(this);
    layout->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(&icon);
    layout->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(&text);
    layout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
}

MenuItem::MenuItem(bool splitter, QWidget* parent)
    : QWidget(parent), kind(splitter ? Splitter : Empty)
{
    if (!splitter)
        return;
    line.setFrameShape(QFrame::HLine);
    line.setFrameShadow(QFrame::Plain);
    line.setObjectName(QStringLiteral("MenuItemSplitter"));
    rowLayout(this)->addWidget(&line);
}

void MenuItem::mousePressEvent(QMouseEvent* event)
{
    if (kind == Action)
        emit menuClicked(id, event);
}

void MenuItem::press()
{
    if (kind == Action)
        emit menuClicked(id, nullptr);
}

void MenuItem::keyPressEvent(QKeyEvent* event)
{
    if (kind == Action && KeyboardReach::presses(event)) {
        emit menuClicked(id, nullptr);
        return;
    }
    const bool down = event->key() == Qt::Key_Down;
    if ((!down && event->key() != Qt::Key_Up) || !parentWidget()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The next action above or below, as the rows stand.
    MenuItem* next = nullptr;
    for (MenuItem* row :
         parentWidget()->findChildren<MenuItem*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (row == this || row->kind != Action || !row->isVisible())
            continue;
        const bool beyond = down ? row->y() > y() : row->y() < y();
        const bool nearer = !next || (down ? row->y() < next->y() : row->y() > next->y());
        if (beyond && nearer)
            next = row;
    }
    if (next)
        next->setFocus(Qt::OtherFocusReason);
}

void MenuItem::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
    KeyboardReach::paintRing(this);
}
