#include "Managers/storetroublereporter.h"

#include "Managers/Chat/chat.h"
#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

#include <qleveldbevents.h>

namespace {
const QString kCannotOpen = QStringLiteral("cannotOpen");
const QString kRepaired = QStringLiteral("repaired");
} // namespace

QString StoreTroubleReporter::conversationOf(const QString& storeName)
{
    const QString prefix = Chat::storeName(QString());
    return storeName.startsWith(prefix) ? storeName.mid(prefix.size()) : QString();
}

void StoreTroubleReporter::start()
{
    // Queued: a store opened by its path alone (to find whose it is) has
    // its name by the time the notice is told.
    QLevelDBEvents* events = QLevelDB::events();
    connect(
        events, &QLevelDBEvents::storeCannotOpen, this,
        [this](const QString& path, const QString& reason) { tell(false, path, reason); },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeRepaired, this,
        [this](const QString& path, const QString&, const QString& reason) {
            tell(true, path, reason);
        },
        Qt::QueuedConnection);
    connect(
        events, &QLevelDBEvents::storeOpenedAgain, this,
        [this](const QString& path) { told.remove(kCannotOpen + path); }, Qt::QueuedConnection);
    const QList<QLevelDBEvents::Notice> before = events->notices();
    for (const QLevelDBEvents::Notice& notice : before)
        tell(notice.kind == QLevelDBEvents::Repaired, notice.filename, notice.reason);
}

void StoreTroubleReporter::tell(bool repaired, const QString& path, const QString& reason)
{
    const QString kind = repaired ? kRepaired : kCannotOpen;
    if (told.contains(kind + path))
        return;
    told.insert(kind + path);
    const QString name = DataBase::nameForPath(path);
    L_WARN(QStringLiteral("StoreTroubleReporter | %1 %2 (%3): %4").arg(kind, name, path, reason));
    emit trouble(QVariantMap{{QStringLiteral("kind"), kind},
                             {QStringLiteral("conversation"), conversationOf(name)},
                             {QStringLiteral("part"), name},
                             {QStringLiteral("reason"), reason}});
}
