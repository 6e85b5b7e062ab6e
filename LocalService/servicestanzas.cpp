#include "servicestanzas.h"

namespace {

QXmppElement element(const char* tag, const char* space)
{
    QXmppElement made;
    made.setTagName(QString::fromLatin1(tag));
    made.setAttribute(QStringLiteral("xmlns"), QString::fromLatin1(space));
    return made;
}

} // namespace

QString ServiceStanzas::keeperAccount()
{
    return QStringLiteral("groupkeeper");
}

QString ServiceStanzas::channelAccount()
{
    return QStringLiteral("channels");
}

QXmppElement ServiceStanzas::roomRecordMark(qint64 since)
{
    QXmppElement mark = element("record", "urn:quorvel:room-record");
    mark.setAttribute(QStringLiteral("since"), QString::number(qMax<qint64>(0, since)));
    return mark;
}

QXmppElement ServiceStanzas::channelPushesMark()
{
    return element("pushes", "urn:quorvel:channel-pushes");
}
