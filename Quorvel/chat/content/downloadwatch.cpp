#include "chat/content/downloadwatch.h"

#include "foundation/simpleqtlogger.h"
#include "webapi/FileApi/staticfile.h"
#include "widgets/progresscircle.h"

DownloadWatch::DownloadWatch(StaticFile* file, ProgressCircle* circle, QObject* parent)
    : QObject(parent), circle(circle)
{
    connect(file, &StaticFile::notEnoughSpace, this, &DownloadWatch::lackedSpace);
    connect(file, &StaticFile::downloadError, this, &DownloadWatch::ended);
    connect(file, &StaticFile::downloadCanceled, this, &DownloadWatch::stopped);
}

bool DownloadWatch::isAvailable(const QString& address)
{
    return !address.isEmpty() && StaticFile::isFetchable(address);
}

bool DownloadWatch::isElsewhere(const QString& address)
{
    return !address.isEmpty() && !StaticFile::isFetchable(address);
}

bool DownloadWatch::started(const QString& address)
{
    stopAsked = false;
    reason = Other;
    if (isAvailable(address))
        return true;
    L_WARN(
        QStringLiteral("DownloadWatch::started | nothing to download from: ") +
        (address.isEmpty() ? QStringLiteral("no address") : QStringLiteral("a stranger's host")));
    reason = Unavailable;
    ended();
    return false;
}

QString DownloadWatch::unavailableText()
{
    return tr("_fileUnavailable");
}

QString DownloadWatch::failureText(const QString& otherwise) const
{
    switch (reason) {
    case Unavailable:
        return unavailableText();
    case NoSpace:
        return tr("_notEnoughDiskSpace");
    default:
        return otherwise;
    }
}

void DownloadWatch::lackedSpace()
{
    reason = NoSpace;
}

void DownloadWatch::stopped()
{
    if (stopAsked) {
        stopAsked = false;
        return;
    }
    ended();
}

void DownloadWatch::ended()
{
    const int value = circle->value();
    if (value == 0 || value == 100)
        return;
    circle->setValue(0);
    emit failed();
}
