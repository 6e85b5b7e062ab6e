#include "Managers/storetroublereporter.h"

#include "Managers/Chat/chat.h"
#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

#include <qleveldbevents.h>

namespace {
const QString kCannotOpen = QStringLiteral("cannotOpen");
const QString kRepaired = QStringLiteral("repaired");
const QString kUnreadable = QStringLiteral("unreadable");
const QString kOpenedWithReserve = QStringLiteral("openedWithReserve");

QString kindOf(QLevelDBEvents::Kind kind)
{
    switch (kind) {
    case QLevelDBEvents::Repaired:
        return kRepaired;
    case QLevelDBEvents::OpenedWithReserve:
        return kOpenedWithReserve;
    case QLevelDBEvents::CannotOpen:
        break;
    }
    return kCannotOpen;
}
} // namespace

QString StoreTroubleReporter::conversationOf(const QString& storeName)
{
    const QString prefix = Chat::storeName(QString());
    return storeName.startsWith(prefix) ? storeName.mid(prefix.size()) : QString();
}

void StoreTroubleReporter::start(const QString& dataFolder)
{
    // Queued: a store opened by its path alone (to find whose it is) has
    // its name by the time the notice is told.
    QLevelDBEvents* events = QLevelDB::events();
    connect(
        events, &QLevelDBEvents::storeCannotOpen, this,
        [this](const QString& path, const QString& reason) { tell(kCannotOpen, path, reason); },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeUnreadable, this,
        [this](const QString& path, const QString& reason) {
            // Damage LevelDB finds is repaired, and told as such.
            if (!reason.startsWith(QLatin1String("Corruption:")))
                tell(kUnreadable, path, reason);
        },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeRepaired, this,
        [this](const QString& path, const QString&, const QString& reason) {
            tell(kRepaired, path, reason);
        },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeOpenedWithReserve, this,
        [this](const QString& path, const QString& reason) {
            tell(kOpenedWithReserve, path, reason);
        },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeOpenedAgain, this,
        [this](const QString& path) {
            told.remove(kCannotOpen + path);
            told.remove(kUnreadable + path);
        },
        Qt::QueuedConnection);
    QList<QLevelDBEvents::Notice> before = QLevelDB::unseenRepairs(dataFolder);
    before += events->notices();
    for (const QLevelDBEvents::Notice& notice : qAsConst(before)) {
        if (!notice.label.isEmpty() && DataBase::nameForPath(notice.filename).isEmpty())
            DataBase::rememberName(notice.filename, notice.label);
        tell(kindOf(notice.kind), notice.filename, notice.reason);
    }
}

void StoreTroubleReporter::repairSeen(const QString& path)
{
    if (!path.isEmpty())
        QLevelDB::repairSeen(path);
}

void StoreTroubleReporter::tell(const QString& kind, const QString& path, const QString& reason)
{
    if (told.contains(kind + path))
        return;
    told.insert(kind + path);
    const QString name = DataBase::nameForPath(path);
    QString cause;
    switch (QLevelDBEvents::causeOf(reason)) {
    case QLevelDBEvents::NoDescriptors:
        cause = QStringLiteral("files");
        break;
    case QLevelDBEvents::NoSpace:
        cause = QStringLiteral("space");
        break;
    case QLevelDBEvents::OtherCause:
        break;
    }
    L_WARN(QStringLiteral("StoreTroubleReporter | %1 %2 (%3): %4").arg(kind, name, path, reason));
    emit trouble(QVariantMap{{QStringLiteral("kind"), kind},
                             {QStringLiteral("conversation"), conversationOf(name)},
                             {QStringLiteral("part"), name},
                             {QStringLiteral("reason"), reason},
                             {QStringLiteral("cause"), cause},
                             {QStringLiteral("path"), path}});
}
