#ifndef QLEVELDBRECORD_H
#define QLEVELDBRECORD_H

#include <QByteArray>
#include <QVariant>

#include <string>

// How a value is kept in a record: one tag byte, then the payload. Text and
// byte arrays, which are nearly all that is stored, keep their bytes as they
// are ('S' for UTF-8 text, 'B' for raw bytes), so the records stay readable
// with LevelDB alone; any other type is kept as its QDataStream form ('V').
class QLevelDBRecord
{
public:
    static const char kTextTag = 'S';
    static const char kBytesTag = 'B';
    static const char kVariantTag = 'V';

    static std::string encode(const QVariant& value);
    // A text record of the UTF-8 bytes.
    static std::string encodeText(const QByteArray& utf8);
    // False for a record that is not one of the forms above, or a 'V'
    // record holding more than the plain types a store is given.
    static bool decode(const std::string& data, QVariant* value);
    // Whether the record keeps its bytes as they are (text or bytes).
    static bool holdsBytes(const std::string& data);
    // The payload of a record that holds bytes.
    static QByteArray payload(const std::string& data);
};

#endif // QLEVELDBRECORD_H
