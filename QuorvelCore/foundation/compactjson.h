#ifndef COMPACTJSON_H
#define COMPACTJSON_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QJsonObject>

// An object's compact JSON text, the same as QJsonDocument writes it (the
// keys in order, integers as integers, other numbers in their shortest form,
// text as UTF-8 with the characters JSON needs escaped), written straight
// from the object's values: a store writes one for every message.
class QUORVELCORE_EXPORT CompactJson
{
public:
    static QByteArray write(const QJsonObject& object);
};

#endif // COMPACTJSON_H
