#ifndef CHATRECORDS_H
#define CHATRECORDS_H

#include "foundation/compactjson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <climits>

// The record names and helpers a chat's store is written with, shared by the
// parts of Chat.
namespace ChatRecords {
inline const QString kChatData = QStringLiteral("chatData");
inline const QString kMaxCounter = QStringLiteral("maxCounter");
inline const QString kMinCounter = QStringLiteral("minCounter");
inline const QString kLastSentTime = QStringLiteral("lastSentTime");
inline const QString kFirstSentTime = QStringLiteral("firstSentTime");
// Counters never come near this value.
const int kNoCounter = INT_MIN;
// A stored chat keeps at most this many messages and positions in memory; the
// store holds the rest, so memory does not grow with the history.
const int kCacheLimit = 1024;

inline QString counterKey(int counter)
{
    return QString::number(counter);
}

inline QByteArray compact(const QJsonObject& object)
{
    return CompactJson::write(object);
}
} // namespace ChatRecords

#endif // CHATRECORDS_H
