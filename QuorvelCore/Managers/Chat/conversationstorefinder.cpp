#include "Managers/Chat/conversationstorefinder.h"

#include "Managers/Chat/chat.h"
#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"
#include "model/message.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The conversation id held by the store at path, empty when it is no
// conversation's store (or cannot be read).
QString conversationIn(const QString& path)
{
    DataBase store;
    store.setRetriesOpen(false);
    store.setFilename(path);
    if (store.open() != QLevelDB::Ok)
        return QString();
    QByteArray counters;
    QString id;
    if (store.getUtf8(QStringLiteral("chatData"), &counters)) {
        const QJsonObject object = QJsonDocument::fromJson(counters).object();
        for (const char* end : {"maxCounter", "minCounter"}) {
            QString messageId;
            QByteArray json;
            Message message;
            if (!store.get(QString::number(object.value(QLatin1String(end)).toInt()), &messageId) ||
                !store.getUtf8(messageId, &json) ||
                !message.fromDBJson(QJsonDocument::fromJson(json).object()))
                continue;
            id = message.getChatId();
            break;
        }
    }
    store.close();
    // Only a store found under the name its conversation gives it.
    if (id.isEmpty() || DataBase::pathForName(Chat::storeName(id)) != path)
        return QString();
    DataBase::rememberName(path, Chat::storeName(id));
    return id;
}

} // namespace

QStringList ConversationStoreFinder::find()
{
    const QDir data = QFileInfo(DataBase::pathForName(Chat::storeName(QString()))).dir();
    QStringList ids;
    const QFileInfoList folders = data.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        const QString path = folder.absoluteFilePath();
        // Copies kept of damaged stores, and stores this process has open
        // under another name, are not conversations.
        if (path.contains(QLatin1String(".damaged-")) || !QLevelDB::existsOnDisk(path))
            continue;
        const QString known = DataBase::nameForPath(path);
        if (!known.isEmpty() && !known.startsWith(Chat::storeName(QString())))
            continue;
        const QString id = conversationIn(path);
        if (!id.isEmpty())
            ids.append(id);
    }
    L_INFO(
        QStringLiteral("ConversationStoreFinder::find | %1 conversations on disk").arg(ids.size()));
    return ids;
}
