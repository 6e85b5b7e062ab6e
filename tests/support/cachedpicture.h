#ifndef CACHEDPICTURE_H
#define CACHEDPICTURE_H

#include "webapi/FileApi/staticfile.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

// A picture of one colour as if the file host had sent it before: stored
// where the program's static files look first for its address.
inline bool cachePicture(const QString& url, const QColor& colour,
                         StaticFile::StoragePath storage = StaticFile::AvatarThumbnails)
{
    const QString file = StaticFile::generateFileName(url, QString(), storage);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QImage picture(80, 80, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture.save(file, "PNG");
}

#endif // CACHEDPICTURE_H
