#include "channeleditannouncer.h"

#include "channelposts.h"
#include "localservice.h"
#include "servicestore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

namespace {
const QString kChannels = QStringLiteral("channels");
} // namespace

bool ChannelEditAnnouncer::announce(LocalService& service, const QString& channelId,
                                    const QString& messageId, const QString& content)
{
    ServiceStore* store = service.store();
    const QJsonObject channel = store->object(kChannels, channelId);
    ChannelPosts* posts = service.channelPosts();
    QJsonObject post = posts->post(channelId, messageId);
    if (channel.isEmpty() || post.isEmpty())
        return false;
    post.insert("MESSAGE_BODY", content);
    if (!posts->replace(channelId, messageId, post))
        return false;
    if (!service.chatMessagePusher)
        return true;
    const QJsonObject edit{{"MESSAGE_ID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"MESSAGE_BODY", content},
                           {"MAJOR_TYPE", "CONTROL_MESSAGE"},
                           {"MINOR_TYPE", "CHANNEL_MESSAGE_EDITED"},
                           {"CHANNEL_ID", channelId},
                           {"ORIGINAL_MESSAGE_ID", messageId},
                           {"MESSAGE_CONTENT", content},
                           {"UPDATE_TIMESTAMP", double(QDateTime::currentMSecsSinceEpoch())}};
    const QJsonObject members = channel.value("Members").toObject();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        service.chatMessagePusher(it.key(), edit);
    return true;
}
