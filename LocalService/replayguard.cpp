#include "replayguard.h"
#include "servicefile.h"

#include "servicelog.h"

#include <QDateTime>

ReplayGuard::ReplayGuard(const QString& path, qint64 windowMsecs) : path(path), window(windowMsecs)
{
    if (!path.isEmpty())
        load(QDateTime::currentMSecsSinceEpoch());
}

QByteArray ReplayGuard::line(const Entry& entry)
{
    // Account names are digits and ids a checked alphabet: neither holds a
    // space. A line of an older service has no account.
    return QByteArray::number(entry.at) + ' ' + entry.account.toUtf8().toPercentEncoding() + ' ' +
           entry.id.toLatin1() + '\n';
}

void ReplayGuard::load(qint64 nowMsecs)
{
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        while (!in.atEnd()) {
            // "<msecs> <account> <id>" (or "<msecs> <id>" from an older
            // service); a line cut short by a kill is skipped.
            const QByteArray text = in.readLine();
            if (!text.endsWith('\n'))
                break;
            const QList<QByteArray> fields = text.trimmed().split(' ');
            bool ok = false;
            const qint64 at = fields.value(0).toLongLong(&ok);
            if (!ok || fields.size() < 2 || fields.size() > 3)
                continue;
            const QString account =
                fields.size() == 3
                    ? QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(1)))
                    : QString();
            const QString id = QString::fromLatin1(fields.last());
            if (id.isEmpty() || seen.contains(id))
                continue;
            remember({at, account, id});
        }
    }
    expire(nowMsecs);
    rewrite();
}

ReplayGuard::Verdict ReplayGuard::admit(const QString& account, const QString& id, qint64 nowMsecs,
                                        int perAccount)
{
    expire(nowMsecs);
    if (seen.contains(id))
        return Replayed;
    if (counts.value(account) >= perAccount)
        return TooMany;
    const Entry entry{nowMsecs, account, id};
    remember(entry);
    append(entry);
    return Admitted;
}

void ReplayGuard::remember(const Entry& entry)
{
    seen.insert(entry.id, entry.at);
    ++counts[entry.account];
    order.enqueue(entry);
}

void ReplayGuard::expire(qint64 nowMsecs)
{
    while (!order.isEmpty() && order.head().at <= nowMsecs - window) {
        const Entry gone = order.dequeue();
        seen.remove(gone.id);
        auto count = counts.find(gone.account);
        if (count != counts.end() && --count.value() <= 0)
            counts.erase(count);
    }
}

void ReplayGuard::append(const Entry& entry)
{
    if (path.isEmpty())
        return;
    if (linesInFile > 2 * seen.size() + 1024) {
        rewrite();
        return;
    }
    if (!file.isOpen() && !file.open(QIODevice::Append)) {
        SERVICE_WARN(QStringLiteral("ReplayGuard | cannot append to ") + path);
        return;
    }
    file.write(line(entry));
    file.flush();
    ++linesInFile;
}

void ReplayGuard::rewrite()
{
    if (path.isEmpty())
        return;
    file.close();
    QByteArray content;
    for (const Entry& entry : qAsConst(order))
        content += line(entry);
    if (!ServiceFile::write(path, content))
        SERVICE_WARN(QStringLiteral("ReplayGuard | cannot write ") + path);
    linesInFile = order.size();
    file.setFileName(path);
}
