#include "screens/channelprofilenormal.h"

#include "screens/panelslider.h"
#include "screens/profileheader.h"
#include "screens/screenfonts.h"
#include "widgets/avatarviewer.h"
#include "widgets/checkbox.h"
#include "widgets/counttext.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/label.h"
#include "widgets/roundpixmap.h"
#include "widgets/stylesheetpaint.h"

#include <QLabel>

namespace {

const int kMargin = 20;

} // namespace

ChannelProfileNormal::ChannelProfileNormal(QWidget* parent)
    : QWidget(parent), slider(new PanelSlider(this, 300)), header(ProfileHeader::makeStrip(this)),
      back(ProfileHeader::makeBackButton(this)), title(new QLabel(tr("_Title"), this)),
      leave(new FlatButton(tr("_LeaveChannel"), this)), content(new QWidget(this)),
      avatar(new Label(content)), name(new ElidedLabel(content)),
      identifier(new ElidedLabel(content)), members(new QLabel(content)),
      descriptionHead(new QLabel(tr("_ChannelDescription"), content)),
      description(new QLabel(QStringLiteral("_"), content)),
      config(new QLabel(tr("_Config"), content)), mute(new CheckBox(content))
{
    const QFont large = ScreenFonts::digits(16);
    const QFont small = ScreenFonts::digits(10);
    for (QLabel* label : {title, static_cast<QLabel*>(leave), static_cast<QLabel*>(identifier),
                          members, description})
        label->setFont(small);
    for (QLabel* label : {static_cast<QLabel*>(name), descriptionHead, config})
        label->setFont(large);
    for (QLabel* label : {title, static_cast<QLabel*>(leave), static_cast<QLabel*>(identifier)})
        label->setObjectName(QStringLiteral("ProfileLinkStyle"));
    for (QLabel* label :
         {static_cast<QLabel*>(name), static_cast<QLabel*>(identifier), description}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    writeAsTyped(name, identifier, large.pointSize(), small.pointSize());
    members->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    members->setFont(CountText::font(members->font()));
    avatar->resize(100, 100);
    avatar->setAccessibleName(tr("_ChannelPicture"));
    mute->setFont(small);
    mute->setText(tr("_ReceiveNotification"));

    connect(back, &IconButton::onClick, this, &ChannelProfileNormal::backButtonPressed);
    connect(leave, &FlatButton::onClick, this, &ChannelProfileNormal::LeaveChannelPressed);
    connect(mute, &CheckBox::selected, this, &ChannelProfileNormal::notificationSelected);
    connect(mute, &CheckBox::unselected, this, &ChannelProfileNormal::notificationUnselected);
    connect(slider, &PanelSlider::exitFinished, this, &ChannelProfileNormal::hideWidget);
    // Every follower's panel listens to the one question popup; the
    // applicator names the channel, so only the panel that asked acts.
    connect(PopUpWarning::getInstance(), &PopUpWarning::popUpresponse, this,
            &ChannelProfileNormal::AckForWarningReceive);
}

void ChannelProfileNormal::setChannelInfo(ChannelInfo info)
{
    channel = info;
    name->setText(info.getName());
    identifier->setText(QStringLiteral("@") + info.getId());
    members->setText(CountText::members(info.getMembersCount()));
    mute->setChecked(info.getMute());
    description->setText(info.getDescription());
    // A channel without a picture shows the channel sign, as its chat row
    // does, rather than an empty space.
    avatar->setPixmap(
        info.getAvThumbnail().isNull()
            ? AvatarViewer::defaultAvatar(AvatarViewer::Channel, info.getId(), QSize(100, 100))
            : roundPixmap(QPixmap::fromImage(info.getAvThumbnail()), QSize(100, 100)));
    for (QLabel* label :
         {static_cast<QLabel*>(name), static_cast<QLabel*>(identifier), members, description})
        label->adjustSize();
    placeChildren();
}

QString ChannelProfileNormal::applicator() const
{
    return channel.getId() + QStringLiteral("_profileNormal");
}

void ChannelProfileNormal::showProfile()
{
    slider->open();
}

void ChannelProfileNormal::slideIn()
{
    slider->slideIn();
}

void ChannelProfileNormal::slideOut()
{
    slider->slideOut();
}

void ChannelProfileNormal::backButtonPressed()
{
    slideOut();
}

void ChannelProfileNormal::hideWidget()
{
    PopUpWarning* warning = PopUpWarning::getInstance();
    if (!warning->isHidden())
        warning->hide();
    hide();
}

void ChannelProfileNormal::LeaveChannelPressed()
{
    PopUpWarning::showWarning(tr("_LeaveChannelWarningMessage"), applicator(), true, 0);
}

void ChannelProfileNormal::AckForWarningReceive(PopUpWarning::response response, QString asker)
{
    if (asker != applicator() || response != PopUpWarning::Yes)
        return;
    emit command(CMD_ChannelLeave, QVariant(channel.getId()));
    slideOut();
}

void ChannelProfileNormal::notificationSelected()
{
    channel.setMute(true);
    emit command(CMD_ChannelUpdateMute, QVariant::fromValue(channel));
}

void ChannelProfileNormal::notificationUnselected()
{
    channel.setMute(false);
    emit command(CMD_ChannelUpdateMute, QVariant::fromValue(channel));
}

void ChannelProfileNormal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ProfileHeader::place(this, header, back, title, {leave});
    content->setGeometry(0, ProfileHeader::height, width(), height() - ProfileHeader::height);
    placeChildren();
}

int ChannelProfileNormal::placeFace(int width, QWidget* avatar,
                                    std::initializer_list<QLabel*> lines)
{
    const int a = avatar->width();
    avatar->move(width - kMargin - a, 10);
    const int right = width - kMargin - a - 10;
    int y = 10;
    for (QLabel* label : lines) {
        // Measured in the looks it is drawn with; a line longer than the
        // room beside the picture ends in "…" and is read whole in its tip.
        label->ensurePolished();
        label->adjustSize();
        // Before the panel has its width, a line keeps its whole length.
        const int room = right - kMargin;
        if (auto* line = qobject_cast<ElidedLabel*>(label))
            line->resize(room > 0 ? qMin(line->wholeWidth(), room) : line->wholeWidth(),
                         line->height());
        label->move(right - label->width(), y);
        y += label->height();
    }
    return y > a + 10 ? y + 20 : a + 10 + 10;
}

void ChannelProfileNormal::writeAsTyped(QLabel* name, QLabel* identifier, int nameSize, int idSize)
{
    QFont font = ScreenFonts::regular();
    font.setPointSize(nameSize);
    name->setFont(font);
    font.setPointSize(idSize);
    identifier->setFont(font);
}

int ChannelProfileNormal::placeText(QLabel* label, int width, int y)
{
    label->ensurePolished();
    label->setWordWrap(false);
    const QSize line = label->sizeHint();
    const int room = width - 2 * kMargin;
    if (room <= 0 || line.width() <= room) {
        label->setGeometry(width - kMargin - line.width(), y, line.width(), line.height());
        return line.height();
    }
    label->setWordWrap(true);
    const int height = label->heightForWidth(room);
    label->setGeometry(kMargin, y, room, height);
    return height;
}

void ChannelProfileNormal::placeChildren()
{
    const int c = content->width();
    int y = placeFace(c, avatar, {name, identifier, members});
    descriptionHead->setGeometry(0, y, c - kMargin, descriptionHead->height());
    y += descriptionHead->height();
    y += placeText(description, c, y);
    for (QWidget* row : {static_cast<QWidget*>(config), static_cast<QWidget*>(mute)}) {
        row->setGeometry(0, y, c - kMargin, row->height());
        y += row->height();
    }
    content->resize(c, y);
}

void ChannelProfileNormal::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}
