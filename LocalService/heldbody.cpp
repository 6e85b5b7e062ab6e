#include "heldbody.h"

#include "servicelog.h"

#include <QTemporaryFile>

bool HeldBody::Budget::reserve(qint64 bytes)
{
    if (used + bytes > limit)
        return false;
    used += bytes;
    return true;
}

bool HeldBody::Budget::reserveDisk(qint64 bytes)
{
    if (!diskFits(bytes))
        return false;
    diskUsed += bytes;
    return true;
}

HeldBody::HeldBody(Budget* budget) : budget(budget) {}

HeldBody::~HeldBody()
{
    if (budget) {
        budget->release(reserved);
        budget->releaseDisk(reservedDisk);
    }
}

bool HeldBody::reserveDisk(qint64 bytes)
{
    if (!budget || budget->reserveDisk(bytes)) {
        reservedDisk += budget ? bytes : 0;
        return true;
    }
    refusedForDisk = true;
    error = QStringLiteral("the service holds as many bodies on disk as it may");
    SERVICE_WARN(QStringLiteral("HeldBody | ") + error);
    return false;
}

bool HeldBody::spill()
{
    if (!reserveDisk(memory.size()))
        return false;
    file = std::make_unique<QTemporaryFile>();
    if (!file->open() || file->write(memory) != memory.size()) {
        error = QStringLiteral("cannot hold the body in a temporary file: ") + file->errorString();
        SERVICE_WARN(QStringLiteral("HeldBody | ") + error);
        return false;
    }
    memory = QByteArray();
    if (budget)
        budget->release(reserved);
    reserved = 0;
    return true;
}

bool HeldBody::append(const char* data, qint64 size)
{
    if (size <= 0)
        return error.isEmpty();
    if (!error.isEmpty())
        return false;
    total += size;
    if (!file) {
        const qint64 wanted = memory.size() + size - reserved;
        const bool fits = memory.size() + size <= kInMemory &&
                          (wanted <= 0 || !budget || budget->reserve(wanted));
        if (fits) {
            reserved += qMax<qint64>(0, wanted);
            memory.append(data, int(size));
            return true;
        }
        if (!spill())
            return false;
    }
    if (!reserveDisk(size))
        return false;
    if (file->write(data, size) != size) {
        error = QStringLiteral("cannot hold the body in a temporary file: ") + file->errorString();
        SERVICE_WARN(QStringLiteral("HeldBody | ") + error);
        return false;
    }
    return true;
}

bool HeldBody::take(QByteArray* body)
{
    if (!error.isEmpty())
        return false;
    if (!file) {
        *body = memory;
        return true;
    }
    if (!file->flush() || !file->seek(0)) {
        error = QStringLiteral("cannot read the body back: ") + file->errorString();
        return false;
    }
    *body = file->read(total);
    if (body->size() != total) {
        error = QStringLiteral("cannot read the body back: ") + file->errorString();
        *body = QByteArray();
        return false;
    }
    return true;
}
