#include "qleveldbrecord.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// A 'V' record is read by Qt's own QVariant reader, which trusts what it
// reads: it builds any type a loaded library registered (a polygon of
// billions of points, say), sets room aside for every entry a list declares
// before reading any, and follows nesting as deep as the record goes. A
// record is walked first, and read only when it holds nothing but the types
// a store is given (numbers, text, bytes, and lists and maps of them), each
// list declaring no more entries than it has bytes, nested at most
// kMaxNesting deep.
const int kMaxNesting = 32;

bool isPlainVariant(QDataStream& in, int depth);

bool hasRoomFor(QDataStream& in, quint32 count)
{
    // Every entry takes at least one byte.
    const QIODevice* device = in.device();
    return in.status() == QDataStream::Ok && qint64(count) <= device->bytesAvailable();
}

template <typename T> bool readsAs(QDataStream& in)
{
    T value;
    in >> value;
    return in.status() == QDataStream::Ok;
}

template <typename T> bool isPlainList(QDataStream& in)
{
    quint32 count = 0;
    in >> count;
    if (!hasRoomFor(in, count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        if (!readsAs<T>(in))
            return false;
    }
    return true;
}

bool isPlainContainer(QDataStream& in, int type, int depth)
{
    quint32 count = 0;
    in >> count;
    if (!hasRoomFor(in, count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        if (type != QMetaType::QVariantList && !readsAs<QString>(in))
            return false;
        if (!isPlainVariant(in, depth + 1))
            return false;
    }
    return true;
}

bool isPlainVariant(QDataStream& in, int depth)
{
    if (depth > kMaxNesting)
        return false;
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (type) {
    case QMetaType::Bool:
        return readsAs<bool>(in);
    case QMetaType::Int:
        return readsAs<qint32>(in);
    case QMetaType::UInt:
        return readsAs<quint32>(in);
    case QMetaType::LongLong:
        return readsAs<qint64>(in);
    case QMetaType::ULongLong:
        return readsAs<quint64>(in);
    case QMetaType::Double:
        return readsAs<double>(in);
    case QMetaType::Float:
        return readsAs<float>(in);
    case QMetaType::QChar:
        return readsAs<QChar>(in);
    case QMetaType::QString:
        return readsAs<QString>(in);
    case QMetaType::QByteArray:
        return readsAs<QByteArray>(in);
    case QMetaType::QStringList:
        return isPlainList<QString>(in);
    case QMetaType::QByteArrayList:
        return isPlainList<QByteArray>(in);
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return isPlainContainer(in, int(type), depth);
    default:
        return false;
    }
}

bool isPlainRecord(const QByteArray& payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_5_15);
    return isPlainVariant(in, 0) && in.atEnd();
}

} // namespace

std::string QLevelDBRecord::encode(const QVariant& value)
{
    QByteArray bytes;
    if (value.type() == QVariant::String) {
        bytes = kTextTag + value.toString().toUtf8();
    } else if (value.type() == QVariant::ByteArray) {
        bytes = kBytesTag + value.toByteArray();
    } else {
        bytes = QByteArray(1, kVariantTag);
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(QDataStream::Qt_5_15);
        out << value;
    }
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string QLevelDBRecord::encodeText(const QByteArray& utf8)
{
    std::string record;
    record.reserve(size_t(utf8.size()) + 1);
    record.push_back(kTextTag);
    record.append(utf8.constData(), size_t(utf8.size()));
    return record;
}

bool QLevelDBRecord::holdsBytes(const std::string& data)
{
    return !data.empty() && (data[0] == kTextTag || data[0] == kBytesTag);
}

QByteArray QLevelDBRecord::payload(const std::string& data)
{
    return data.empty() ? QByteArray() : QByteArray(data.data() + 1, int(data.size()) - 1);
}

bool QLevelDBRecord::decode(const std::string& data, QVariant* value)
{
    if (data.empty())
        return false;
    const QByteArray bytes = payload(data);
    switch (data[0]) {
    case kTextTag:
        *value = QString::fromUtf8(bytes);
        return true;
    case kBytesTag:
        *value = bytes;
        return true;
    case kVariantTag: {
        if (!isPlainRecord(bytes))
            return false;
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_15);
        QVariant v;
        in >> v;
        if (in.status() != QDataStream::Ok)
            return false;
        *value = v;
        return true;
    }
    default:
        return false;
    }
}
