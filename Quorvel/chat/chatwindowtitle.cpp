#include "chat/chatwindowtitle.h"

#include "Managers/Contact/contact.h"
#include "model/channelinfo.h"
#include "model/groupinfo.h"
#include "widgets/accessiblebutton.h"
#include "widgets/addressbook.h"
#include "widgets/biditext.h"
#include "widgets/counttext.h"
#include "widgets/elidedlabel.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/keyboardreach.h"
#include "widgets/phonetext.h"
#include "widgets/titleshadow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ChatWindowTitle::ChatWindowTitle(QWidget* parent)
    : QFrame(parent), titleLabel(new ElidedLabel(this)), subtitleLabel(new ElidedLabel(this))
{
    setupView();
}

void ChatWindowTitle::setupView()
{
    setFixedHeight(scaleValue(50));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaleValue(5), scaleValue(5), scaleValue(5), scaleValue(5));
    layout->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    column->addItem(new QSpacerItem(1, 1, QSizePolicy::Preferred, QSizePolicy::Expanding));
    layout->addLayout(column);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));

    // Names come from peers: shown as text, never as markup; a name longer
    // than the header ends in "…" and is read whole in its tooltip.
    titleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(QStringLiteral("ChatWindowTitleMain"));
    subtitleLabel->setObjectName(QStringLiteral("ChatWindowTitleSub"));
    titleLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    subtitleLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignBottom);
    titleLabel->setFont(Fonts::getFont(baseFontSize));
    subtitleLabel->setFont(Fonts::getFont(baseFontSize));

    // A door to the profile for the keyboard and for a screen reader too.
    KeyboardReach::enable(this);
    AccessibleButton::mark(this);

    // The shadow on what lies below; a graphics effect here would render
    // the title again whenever the board under its shadow repaints.
    if (parentWidget())
        new TitleShadow(this);
}

void ChatWindowTitle::setContact(const Contact& contact)
{
    if (contact.getNumber() != contactNumber) {
        contactNumber = contact.getNumber();
        shownNumber.clear();
        seenText.clear();
        seenAnswered = false;
    }
    titleLabel->setText(AddressBook::getInstance()->nameOf(contact));
    if (contact.getIsMyContact())
        shownNumber = PhoneText::number(contact.getNumber());
    showContactLine();
    nameForReaders();
}

void ChatWindowTitle::setLastSeen(const QString& number, const QString& text)
{
    if (number.isEmpty() || number != contactNumber)
        return;
    seenText = text;
    seenAnswered = true;
    showContactLine();
}

void ChatWindowTitle::showContactLine()
{
    // Until something is known the line keeps what it showed; an answer
    // without a time (not online, nothing on record) empties it.
    if (shownNumber.isEmpty() && !seenAnswered)
        return;
    QStringList parts;
    if (!seenText.isEmpty())
        parts << seenText;
    if (!shownNumber.isEmpty())
        parts << shownNumber;
    subtitleLabel->setText(parts.join(QStringLiteral("  \u00b7  ")));
    nameForReaders();
}

void ChatWindowTitle::nameForReaders()
{
    setAccessibleName(titleLabel->fullText());
    QStringList about;
    if (!subtitleLabel->fullText().isEmpty())
        about << subtitleLabel->fullText();
    about << tr("_OpenProfile");
    setAccessibleDescription(about.join(QStringLiteral(" \u00b7 ")));
}

void ChatWindowTitle::setGroupInfo(const GroupInfo& info, bool countUnknown)
{
    contactNumber.clear();
    titleLabel->setText(BidiText::visibleControls(info.getName()));
    subtitleLabel->setText(countUnknown ? QString() : memberCountText(info.getMemberCount()));
    nameForReaders();
}

void ChatWindowTitle::setChannelInfo(const ChannelInfo& info)
{
    contactNumber.clear();
    titleLabel->setText(BidiText::visibleControls(info.getName()));
    subtitleLabel->setText(memberCountText(info.getMembersCount()));
    nameForReaders();
}

QString ChatWindowTitle::memberCountText(qint64 count) const
{
    return CountText::members(count);
}

QString ChatWindowTitle::titleText() const
{
    return titleLabel->fullText();
}

QString ChatWindowTitle::subtitleText() const
{
    return subtitleLabel->fullText();
}

void ChatWindowTitle::enterEvent(QEvent* event)
{
    QFrame::enterEvent(event);
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
}

void ChatWindowTitle::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    QGuiApplication::restoreOverrideCursor();
}

void ChatWindowTitle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit clicked();
    QGuiApplication::restoreOverrideCursor();
}

void ChatWindowTitle::keyPressEvent(QKeyEvent* event)
{
    if (!KeyboardReach::presses(event)) {
        QFrame::keyPressEvent(event);
        return;
    }
    emit clicked();
}

void ChatWindowTitle::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    KeyboardReach::paintRing(this);
}
