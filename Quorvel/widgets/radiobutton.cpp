#include "widgets/radiobutton.h"

#include "widgets/accessiblecheck.h"
#include "widgets/accessibledecoration.h"
#include "widgets/checkimages.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/keyboardreach.h"
#include "widgets/label.h"
#include "widgets/stylesheetpaint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSpacerItem>

namespace {
const int kRingRoom = 3;
} // namespace

RadioButton::RadioButton(QWidget* parent)
    : QWidget(parent), image(new Label(this)), text(new QLabel(this)), layout(new QHBoxLayout(this))
{
    AccessibleCheck::install();
    AccessibleDecoration::mark(image);
    setObjectName(QStringLiteral("CustomRadioButton"));
    image->setObjectName(QStringLiteral("TransparentLabel"));
    text->setObjectName(QStringLiteral("TransparentLabel"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::getFont(checkFontSize));
    image->setFixedSize(checkIconSize, checkIconSize);
    // Room beside the image for the focus ring drawn round it.
    layout->setContentsMargins(kRingRoom, 0, kRingRoom, 0);
    layout->setSpacing(4);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Maximum));
    connect(image, &Label::clicked, this, &RadioButton::_clicked);
    CheckImages::radioButton().cacheAll();
    setFocusPolicy(Qt::TabFocus);
    redraw();
}

void RadioButton::setText(const QString& caption)
{
    text->setText(caption);
    text->adjustSize();
    setAccessibleName(caption);
}

void RadioButton::redraw()
{
    image->setPixmap(CheckImages::radioButton().pixmapFor(checked, isEnabled()));
    AccessibleCheck::changed(this);
}

void RadioButton::setSelected(bool value)
{
    checked = value;
    redraw();
}

void RadioButton::deselect()
{
    setSelected(false);
}

void RadioButton::_clicked()
{
    if (!isEnabled())
        return;
    checked = true;
    redraw();
    emit clicked();
}

void RadioButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        _clicked();
    else
        QWidget::keyPressEvent(event);
}

void RadioButton::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
    // Around the round image: the caption beside it stays clear.
    KeyboardReach::paintRing(
        this, image->geometry().adjusted(-kRingRoom, -kRingRoom, kRingRoom, kRingRoom));
}
