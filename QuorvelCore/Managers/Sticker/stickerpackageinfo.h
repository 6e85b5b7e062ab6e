#ifndef STICKERPACKAGEINFO_H
#define STICKERPACKAGEINFO_H

#include "Managers/Sticker/stickerpackage.h"
#include "foundation/quorvelcore_export.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The details of one sticker package: the package and what the market says of
// it (author, category, date, description, ratings).
class QUORVELCORE_EXPORT StickerPackageInfo : public StickerPackage
{
public:
    bool setDataFromJson(const QJsonObject& object);
    QJsonObject toJsonObject() const;

    // Levels "One".."Five" must all be present; false at the first absent one.
    bool setStars(const QJsonObject& object);
    QHash<int, int> getStars() const { return stars; }
    QJsonObject getStarsObject() const;

    QString getCatId() const { return categoryId; }
    QDateTime getDateAdded() const { return dateAdded; }
    double getStarMean() const { return starMean; }

    // 1 "One" .. 5 "Five", "" otherwise; toInt is the reverse (0 otherwise).
    static QString toString(int level);

private:
    QString author;
    QString categoryId;
    QDateTime dateAdded;
    QString description;
    double starMean = 0;
    QHash<int, int> stars;
    QString stickersThumbnail;
};

Q_DECLARE_METATYPE(StickerPackageInfo)

#endif // STICKERPACKAGEINFO_H
