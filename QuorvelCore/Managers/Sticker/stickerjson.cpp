#include "Managers/Sticker/stickerjson.h"

#include <QList>

#include <cmath>

bool StickerJson::walk(const QJsonObject& object, const QList<Field>& fields)
{
    for (const Field& field : fields) {
        const QString key = QString::fromLatin1(field.key);
        if (!object.contains(key) || !field.read(object.value(key)))
            return false;
    }
    return true;
}

int StickerJson::toInt(const QJsonValue& value)
{
    return value.toString().toInt(nullptr, 10);
}

double StickerJson::toDouble(const QJsonValue& value)
{
    // "nan", "inf" and numbers beyond a double are no numbers either.
    const double number = value.toString().toDouble();
    return std::isfinite(number) ? number : 0;
}

QString StickerJson::numberText(double value)
{
    return QString::number(value, 'g', 6);
}
