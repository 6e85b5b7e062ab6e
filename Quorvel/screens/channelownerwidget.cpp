#include "screens/channelownerwidget.h"

#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/phonetext.h"

#include <QLabel>

ChannelOwnerWidget::ChannelOwnerWidget(QWidget* parent)
    : ChannelMemberRow(parent), changeOwner(new FlatButton(tr("_ChangeOwner"), this))
{
    changeOwner->setFont(Fonts::getInstance()->regular);
    changeOwner->adjustSize();
    changeOwner->setObjectName(QStringLiteral("ProfileLinkStyle"));
    changeOwner->hide();
    setSideButton(changeOwner);
}

void ChannelOwnerWidget::setProfile(ChannelMemberProfile profile)
{
    // The owner's number, written as every number is.
    secondLine()->setText(PhoneText::number(
        profile.getMemberId().isEmpty() ? profile.getUserName() : profile.getMemberId()));
    showMember(profile);
}
