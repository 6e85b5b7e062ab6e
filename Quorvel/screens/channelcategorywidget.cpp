#include "screens/channelcategorywidget.h"

#include "webapi/FileApi/staticfile.h"
#include "widgets/accessiblebutton.h"
#include "widgets/accessibledecoration.h"
#include "widgets/fonts.h"
#include "widgets/keyboardreach.h"
#include "widgets/roundpixmap.h"
#include "widgets/stylesheetpaint.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

ChannelCategoryWidget::ChannelCategoryWidget(QWidget* parent)
    : QWidget(parent), name(new QLabel(this)), avatar(new QLabel(this)), file(new StaticFile())
{
    name->setFont(Fonts::getInstance()->regular);
    name->setTextFormat(Qt::PlainText);
    avatar->setObjectName(QStringLiteral("AvatarChannelWidget"));
    avatar->setMaximumSize(50, 50);
    avatar->resize(50, 50);
    connect(file, &StaticFile::imageReady, this, &ChannelCategoryWidget::imageReady);
    KeyboardReach::enable(this);
    AccessibleButton::mark(this);
    // The tile reads by its name; the banner beside it only decorates.
    AccessibleDecoration::mark(avatar);
}

ChannelCategoryWidget::~ChannelCategoryWidget()
{
    delete file;
}

void ChannelCategoryWidget::setCategory(ChannelCategory value)
{
    category = value;
    name->setText(value.getCategoryName());
    setAccessibleName(value.getCategoryName());
    if (!value.getBannerUrl().isEmpty())
        file->setUrl(value.getBannerUrl(), StaticFile::LocalFirst, StaticFile::AvatarThumbnails,
                     false);
    placeChildren();
}

QPixmap ChannelCategoryWidget::roundAvatar(const QImage& image)
{
    return roundPixmap(QPixmap::fromImage(image), QSize(50, 50));
}

void ChannelCategoryWidget::imageReady(const QImage& image)
{
    if (!image.isNull())
        avatar->setPixmap(roundAvatar(image));
}

void ChannelCategoryWidget::placeChildren()
{
    avatar->move(width() - 10 - avatar->width(), height() / 2 - avatar->height() / 2);
    name->adjustSize();
    name->move(avatar->x() - 10 - name->width(), 10);
}

void ChannelCategoryWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press();
}

void ChannelCategoryWidget::press()
{
    emit channelCategoryClicked(category);
}

void ChannelCategoryWidget::keyPressEvent(QKeyEvent* event)
{
    if (KeyboardReach::presses(event))
        press();
    else if (!KeyboardReach::stepRow(this, event))
        QWidget::keyPressEvent(event);
}

void ChannelCategoryWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void ChannelCategoryWidget::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
    KeyboardReach::paintRing(this);
}
