#include "Managers/Chat/chat.h"

#include "Managers/Chat/chatrecords.h"
#include "foundation/cryptoapi.h"
#include "foundation/simpleqtlogger.h"

#include <QDir>
#include <QJsonDocument>

using namespace ChatRecords;

// Opening a chat's store, its name and the older layout's name, and the
// counters record.

Chat::Chat()
{
    // Conversations are many: only the recently used keep their files open.
    setClosesWhenIdle(true);
    // Tried again at its next use, which reads its history as at a first
    // open (storeWritable).
    setRetriesOpen(false);
}

Chat::~Chat()
{
    closeStore();
}

QString Chat::legacyStoreName(const QString& chatId)
{
    QByteArray digest = CryptoApi::hash(chatId.toUtf8(), CryptoApi::SHA1);
    const int zero = digest.indexOf('\0');
    if (zero >= 0)
        digest.truncate(zero);
    return QStringLiteral("Data/") + QString::fromUtf8(digest);
}

QString Chat::storeName(const QString& chatId)
{
    // DataBase names the directory by the SHA-1 of the whole name.
    return QStringLiteral("Data/chat/") + chatId;
}

bool Chat::isBookkeepingKey(const QString& key)
{
    if (key == kChatData)
        return true;
    bool isNumber = false;
    const int value = key.toInt(&isNumber);
    return isNumber && QString::number(value) == key;
}

void Chat::resetCounters()
{
    maxCounter = 0;
    minCounter = kInitialMinCounter;
    lastSentTime = 0;
    firstSentTime = kInitialFirstSentTime;
    // Nothing is stored, so nothing is unread.
    unreadCount = 0;
    unsavedPlacements = 0;
    counters.clear();
    counterOfId.clear();
    messages.clear();
}

void Chat::setChatId(const QString& id, ChatMode mode)
{
    closeStore();
    resetCounters();
    chatId = id;
    chatMode = mode;
    dbName.clear();
    if (isStored())
        openAndLoad();
}

void Chat::openAndLoad()
{
    if (!isStored())
        return;
    if (openDB()) {
        loadChatData();
        // Its positions could not be read: the store was closed.
        if (isOpen())
            loadLastMessages(1);
    }
}

bool Chat::openDB()
{
    if (!isStored())
        return false;
    dbName = chooseStoreName();
    if (!isOpen())
        setDBName(dbName);
    if (!isOpen()) {
        L_WARN(QStringLiteral("Chat | store is not open: ") + chatId);
        return false;
    }
    return true;
}

bool Chat::storeWritable()
{
    if (!isStored() || available())
        return true;
    // Open but resting, and it cannot come back now: nothing to read again.
    if (isOpen() || !openDB())
        return false;
    resetCounters();
    loadChatData();
    if (!isOpen())
        return false;
    loadLastMessages(1);
    return true;
}

QString Chat::chooseStoreName()
{
    const QString modern = storeName(chatId);
    if (QDir(pathForName(modern)).exists())
        return modern;
    const QString legacy = legacyStoreName(chatId);
    if (QDir(pathForName(legacy)).exists()) {
        setDBName(legacy);
        if (isOpen() && storeBelongsToChat()) {
            resetCounters();
            return legacy;
        }
        // Whose it is cannot be told while its positions cannot be read: it
        // is not taken for another chat's.
        if (positionsUnreadable) {
            resetCounters();
            return legacy;
        }
        L_INFO(QStringLiteral("Chat::chooseStoreName | the store under the old name of %1 "
                              "belongs to another chat")
                   .arg(chatId));
        resetCounters();
        DataBase::close();
    }
    return modern;
}

bool Chat::storeBelongsToChat()
{
    loadChatData();
    if (isEmpty())
        return false;
    for (int counter : {maxCounter, minCounter}) {
        Message message;
        if (readStoredMessage(getMessageId(counter), &message))
            return message.getChatId() == chatId;
    }
    return false;
}

void Chat::close()
{
    closeStore();
    resetCounters();
}

void Chat::closeStore()
{
    if (!isOpen())
        return;
    if (isStored() && unsavedPlacements > 0 && !saveChatData())
        L_WARN(QStringLiteral("Chat::close | counters of %1 not written; found again from the "
                              "positions on the next open")
                   .arg(chatId));
    DataBase::close();
}

void Chat::clear()
{
    if (isStored())
        remove();
    resetCounters();
}

QByteArray Chat::createJsonChatData() const
{
    // The compact JSON of the four counters, keys in the order QJsonDocument
    // writes them, built without a QJsonObject for every message.
    QByteArray text = "{\"firstSentTime\":";
    text += QByteArray::number(firstSentTime);
    text += ",\"lastSentTime\":";
    text += QByteArray::number(lastSentTime);
    text += ",\"maxCounter\":";
    text += QByteArray::number(maxCounter);
    text += ",\"minCounter\":";
    text += QByteArray::number(minCounter);
    text += '}';
    return text;
}

bool Chat::saveChatData()
{
    if (!isStored())
        return true;
    unsavedPlacements = 0;
    return putUtf8(kChatData, createJsonChatData());
}

void Chat::loadChatData()
{
    readChatData();
    unreadCount = isEmpty() ? 0 : kUnknownUnread;
}

void Chat::readChatData()
{
    unsavedPlacements = 0;
    maxCounter = 0;
    minCounter = kInitialMinCounter;
    lastSentTime = 0;
    firstSentTime = kInitialFirstSentTime;
    QByteArray text;
    if (getUtf8(kChatData, &text)) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (document.isObject()) {
            loadChatDataFromJson(document.object());
        } else {
            L_ERROR(QStringLiteral("Chat::loadChatData | damaged chat data of %1; rebuilt from "
                                   "its positions")
                        .arg(chatId));
        }
    } else if (DataBase::contains(kChatData)) {
        L_ERROR(QStringLiteral("Chat::loadChatData | unreadable chat data of %1; rebuilt from "
                               "its positions")
                    .arg(chatId));
    }
    findPositionsPastCounters();
}

void Chat::loadChatDataFromJson(const QJsonObject& object)
{
    maxCounter = object.value(kMaxCounter).toInt(0);
    minCounter = object.value(kMinCounter).toInt(kInitialMinCounter);
    lastSentTime = object.value(kLastSentTime).toVariant().toLongLong();
    firstSentTime = object.value(kFirstSentTime).toVariant().toLongLong();
}

Chat::Position Chat::storedPosition(int counter, QString* id) const
{
    QString stored;
    if (DataBase::get(counterKey(counter), &stored)) {
        if (id)
            *id = stored;
        return stored.isEmpty() ? Position::Absent : Position::Present;
    }
    // Only a store that says the record is not there has no such position.
    return isOpen() && lastReadStatus() == NotFound ? Position::Absent : Position::Unreadable;
}

bool Chat::walkPast(int* counter, int step, int holes)
{
    int missing = 0;
    for (int next = *counter + step;; next += step) {
        switch (storedPosition(next)) {
        case Position::Present:
            *counter = next;
            missing = 0;
            break;
        case Position::Absent:
            if (++missing > holes)
                return true;
            break;
        case Position::Unreadable:
            closeUnreadable(next);
            return false;
        }
    }
}

void Chat::closeUnreadable(int counter)
{
    // Taking it for the end of the history would give the next arrivals
    // positions that hold stored messages: the conversation is closed
    // instead, as a store that will not open, and its arrivals wait aside
    // until its positions read again.
    L_ERROR(QStringLiteral("Chat | position %1 of %2 cannot be read (%3); the conversation is "
                           "closed until it can")
                .arg(counter)
                .arg(chatId, lastError()));
    positionsUnreadable = true;
    counters.clear();
    counterOfId.clear();
    messages.clear();
    unsavedPlacements = 0;
    DataBase::close();
}

void Chat::findPositionsPastCounters()
{
    // The positions of a chat always include 1 and run without gaps, and the
    // counters record is written with the positions it counts: positions
    // placed after its last write (or all of them, when it is missing or
    // damaged) lie past either end of what it says.
    positionsUnreadable = false;
    const int storedMax = maxCounter;
    const int storedMin = minCounter;
    // A repair drops records, and an older table may still hold an earlier
    // counters record: positions it dropped read as absent, holes before
    // the true ends. After a repair the walk looks past a stretch of holes,
    // so that what lies beyond one is neither hidden nor written over.
    const bool repaired = wasRepaired();
    const int holes = repaired ? kHolesPassedAfterRepair : 0;
    if (isEmpty()) {
        int top = 0;
        int bottom = 1;
        switch (storedPosition(1)) {
        case Position::Absent:
            if (!repaired)
                return;
            if (!walkPast(&top, 1, holes) || !walkPast(&bottom, -1, holes))
                return;
            if (top == 0 && bottom == 1)
                return;
            // Position 1 is a hole in what is stored.
            maxCounter = qMax(top, 1);
            minCounter = qMin(bottom, 1);
            break;
        case Position::Unreadable:
            closeUnreadable(1);
            return;
        case Position::Present:
            maxCounter = 1;
            minCounter = 1;
            break;
        }
    }
    if (!walkPast(&maxCounter, 1, holes) || !walkPast(&minCounter, -1, holes))
        return;
    if (maxCounter == storedMax && minCounter == storedMin)
        return;
    qint64 time = 0;
    if (maxCounter != storedMax && sendTimeAt(maxCounter, &time))
        lastSentTime = time;
    if (minCounter != storedMin && sendTimeAt(minCounter, &time))
        firstSentTime = time;
    L_INFO(QStringLiteral("Chat::loadChatData | counters of %1 caught up with the stored "
                          "positions: %2..%3")
               .arg(chatId)
               .arg(minCounter)
               .arg(maxCounter));
    // Written with the next placements or on closing, not here: the store
    // may yet turn out to be another chat's. After a repair they are written
    // at once, so that a later start (after a kill, once the repair's notice
    // was seen) does not walk from the older record again: they are this
    // store's ends whoever it belongs to.
    unsavedPlacements = 1;
    if (repaired)
        saveChatData();
}
