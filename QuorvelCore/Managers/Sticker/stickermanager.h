#ifndef STICKERMANAGER_H
#define STICKERMANAGER_H

#include "Managers/Sticker/stickerapi.h"
#include "foundation/database.h"
#include "foundation/quorvelcore_export.h"

#include <QList>
#include <QObject>
#include <QString>

// The sticker service of the GUI thread: where a sticker's images can be
// downloaded, from the address cache "stickerManagerDataBase" or, on a miss,
// from the sticker web service (answered later by stickerUrlReady).
class QUORVELCORE_EXPORT StickerManager : public QObject
{
    Q_OBJECT
public:
    static StickerManager* getInstance();
    static void deleteInstance();

    // True with *out filled when the addresses are cached; otherwise a request
    // is queued and false returned (*out untouched).
    bool getStickerUrl(const StickerMessage& message, StickerUrl* out);
    // The cache key of a sticker: package id, sticker id and version, kept
    // apart so that no two stickers share an entry.
    static QString cacheKey(const StickerMessage& message);

signals:
    void stickerUrlReady(const StickerUrl& sUrl);

public slots:
    void urlReady(const StickerUrl& sUrl);

private:
    StickerManager();

    DataBase store;
    StickerApi api;
};

#endif // STICKERMANAGER_H
