#include "shell/storenotice.h"

#include "widgets/addressbook.h"
#include "widgets/announcer.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"

#include <QMouseEvent>

namespace {
// How many notices the strip holds; the oldest go first.
const int kMostLines = 4;
} // namespace

StoreNotice::StoreNotice(QWidget* parent)
    : QLabel(parent), closer(new FlatButton(QStringLiteral("\u2715"), this))
{
    setObjectName(QStringLiteral("StoreNotice"));
    // Store names and reasons are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(Fonts::getFont(baseFontSize));
    // Room for the close button at either end, the text in the middle.
    const int side = scaleValue(12) + scaleValue(28);
    closer->setFixedSize(scaleValue(28), scaleValue(28));
    closer->setAlignment(Qt::AlignCenter);
    closer->setFont(Fonts::getFont(baseFontSize));
    closer->setAccessibleName(tr("_storeNoticeClose"));
    closer->setToolTip(closer->accessibleName());
    connect(closer, &FlatButton::onClick, this, &StoreNotice::dismiss);
    // The sheet's padding is the strip's margins (a sheet's box replaces
    // margins set on the widget).
    setStyleSheet(QStringLiteral("QLabel#StoreNotice { background: #fff4e0; color: #7a4300; "
                                 "border-bottom: 1px solid #e6c48f; padding: %1px %2px; }")
                      .arg(scaleValue(6))
                      .arg(side));
    Announcer::markAlert(this);
    hide();
}

QString StoreNotice::partName(const QString& store) const
{
    if (store == QLatin1String("settingsDataBase"))
        return tr("_storePartSettings");
    if (store == QLatin1String("xmppManagerDBname"))
        return tr("_storePartOutbox");
    if (store == QLatin1String("chatManagerDB"))
        return tr("_storePartChatList");
    if (store == QLatin1String("groupsDatabase"))
        return tr("_storePartGroups");
    if (store == QLatin1String("channelDataBase"))
        return tr("_storePartChannels");
    if (store == QLatin1String("contactsDB"))
        return tr("_storePartContacts");
    if (store == QLatin1String("likeManagerDB"))
        return tr("_storePartLikes");
    if (store.startsWith(QLatin1String("pollManagerDB")))
        return tr("_storePartPolls");
    if (store == QLatin1String("stickerManagerDataBase"))
        return tr("_storePartStickers");
    if (store.startsWith(QLatin1String("Data/")))
        return tr("_storePartAConversation");
    return tr("_storePartOther");
}

QString StoreNotice::sentence(const QVariantMap& notice) const
{
    // The data opened with the room kept in reserve: whichever store took
    // it, what the person needs to know is that the disk is full.
    if (notice.value(QStringLiteral("kind")).toString() == QLatin1String("openedWithReserve"))
        return tr("_storeOpenedWithReserve");
    const bool repaired =
        notice.value(QStringLiteral("kind")).toString() == QLatin1String("repaired");
    const QString conversation = notice.value(QStringLiteral("conversation")).toString();
    // The cause in words where it is known, otherwise the store's own.
    const QString cause = notice.value(QStringLiteral("cause")).toString();
    const QString reason = cause == QLatin1String("files") ? tr("_storeCauseFiles")
                           : cause == QLatin1String("space")
                               ? tr("_storeCauseSpace")
                               : notice.value(QStringLiteral("reason")).toString();
    if (!conversation.isEmpty()) {
        // The conversation is named as its row and header name it: a contact
        // by his name, anyone else by his number written the one way.
        Contact contact;
        const QString who = AddressBook::getInstance()->findUser(conversation, &contact)
                                ? AddressBook::getInstance()->nameOf(contact)
                                : PhoneText::nameOr(QString(), conversation);
        return repaired ? tr("_storeConversationRepaired").arg(who)
                        : tr("_storeConversationCannotOpen").arg(who, reason);
    }
    const QString part = partName(notice.value(QStringLiteral("part")).toString());
    return repaired ? tr("_storePartRepaired").arg(part)
                    : tr("_storePartCannotOpen").arg(part, reason);
}

void StoreNotice::tell(const QVariantMap& notice)
{
    const QString kind = notice.value(QStringLiteral("kind")).toString();
    // The full disk is told once, whichever store found it.
    const QString key =
        kind == QLatin1String("openedWithReserve")
            ? kind
            : kind + QLatin1Char('\n') + notice.value(QStringLiteral("part")).toString();
    if (keys.contains(key))
        return;
    keys.append(key);
    lines.append(sentence(notice));
    while (lines.size() > kMostLines)
        lines.removeFirst();
    setText(lines.join(QLatin1Char('\n')));
    setAccessibleName(text());
    show();
    raise();
    emit shownOrHidden();
}

void StoreNotice::place(int top, int width)
{
    setGeometry(0, top, width, heightForWidth(width));
}

void StoreNotice::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    dismiss();
}

void StoreNotice::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // At the end where a line of the interface's language ends.
    const int margin = scaleValue(12);
    const int x =
        layoutDirection() == Qt::RightToLeft ? margin : width() - margin - closer->width();
    closer->move(x, (height() - closer->height()) / 2);
}

void StoreNotice::dismiss()
{
    // The keyboard is not left on a strip that goes away: it moves on to
    // the next control along, as Tab would take it.
    QWidget* next = nullptr;
    if (closer->hasFocus()) {
        for (QWidget* w = closer->nextInFocusChain(); w && w != closer; w = w->nextInFocusChain()) {
            if (!isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                next = w;
                break;
            }
        }
    }
    lines.clear();
    hide();
    emit shownOrHidden();
    if (next)
        next->setFocus(Qt::TabFocusReason);
}
