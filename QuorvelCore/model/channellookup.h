#ifndef CHANNELLOOKUP_H
#define CHANNELLOOKUP_H

#include "foundation/quorvelcore_export.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A channel found through a link look-up.
class QUORVELCORE_EXPORT ChannelLookup
{
public:
    ChannelLookup() = default;
    ChannelLookup(const ChannelLookup& other) = default;
    ChannelLookup& operator=(const ChannelLookup& other) = default;
    // Takes every field of other.
    void fromChannelLookup(const ChannelLookup& other) { *this = other; }

    // False, with the object unchanged, when a required key is missing. Counts are read from
    // decimal text or JSON numbers.
    bool setDataFromJson(const QJsonObject& object);
    QJsonObject toJsonObject() const;
    static bool checkChannelLookupFields(const QJsonObject& object);
    static QStringList getJsonKeys();

    QString getId() const { return id; }
    void setId(const QString& value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString& value) { name = value; }
    QString getDescription() const { return description; }
    void setDescription(const QString& value) { description = value; }
    QString getAvatarThumbnailURL() const { return avatarThumbnailURL; }
    int getMembersCount() const { return membersCount; }
    void setMembersCount(int value) { membersCount = value; }
    uint getCreationDate() const { return creationDate; }
    bool getReplyAllowed() const { return replyAllowed; }
    bool getChannelJoinLink() const { return channelJoinLink; }
    QString getJoinToken() const { return joinToken; }

private:
    QString id;
    QString link;
    QString name;
    QString description;
    QString avatarURL;
    QString avatarThumbnailURL;
    int membersCount = 0;
    uint creationDate = 0;
    QString ownerUsername;
    QString categoryId;
    bool replyAllowed = false;
    bool channelJoinLink = false;
    QString joinToken;
};

Q_DECLARE_METATYPE(ChannelLookup)

#endif // CHANNELLOOKUP_H
