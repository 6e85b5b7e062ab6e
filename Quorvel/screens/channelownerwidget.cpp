#include "screens/channelownerwidget.h"

#include "widgets/elidedlabel.h"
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
    // The owner's number, written as every number is, under the name; an
    // owner without a nickname is named by that number already: said once.
    const QString number = PhoneText::number(
        profile.getMemberId().isEmpty() ? profile.getUserName() : profile.getMemberId());
    secondLine()->setText(number);
    showMember(profile);
    secondLine()->setVisible(nameLabel()->fullText() != number);
}
