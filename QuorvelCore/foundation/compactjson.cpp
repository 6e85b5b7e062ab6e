#include "foundation/compactjson.h"

#include <QJsonArray>
#include <QLocale>
#include <QVariant>

namespace {

void writeValue(const QJsonValue& value, QByteArray* out);

void writeString(const QString& text, QByteArray* out)
{
    static const char kHex[] = "0123456789abcdef";
    out->append('"');
    const QChar* const units = text.constData();
    const int size = text.size();
    int runStart = 0;
    const auto flush = [&](int end) {
        if (end > runStart)
            out->append(QString::fromRawData(units + runStart, end - runStart).toUtf8());
    };
    for (int i = 0; i < size; ++i) {
        const ushort unit = units[i].unicode();
        if (unit >= 0x20 && unit != '"' && unit != '\\' && !QChar::isSurrogate(unit))
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(units[i + 1].unicode())) {
            ++i; // a whole pair: written as its character
            continue;
        }
        flush(i);
        runStart = i + 1;
        switch (unit) {
        case '"':
            out->append("\\\"");
            break;
        case '\\':
            out->append("\\\\");
            break;
        case '\b':
            out->append("\\b");
            break;
        case '\f':
            out->append("\\f");
            break;
        case '\n':
            out->append("\\n");
            break;
        case '\r':
            out->append("\\r");
            break;
        case '\t':
            out->append("\\t");
            break;
        default: {
            // Other control characters, and half of a surrogate pair, which
            // has no UTF-8 of its own.
            const char escaped[] = {'\\',
                                    'u',
                                    kHex[(unit >> 12) & 0xF],
                                    kHex[(unit >> 8) & 0xF],
                                    kHex[(unit >> 4) & 0xF],
                                    kHex[unit & 0xF]};
            out->append(escaped, int(sizeof escaped));
            break;
        }
        }
    }
    flush(size);
    out->append('"');
}

void writeObject(const QJsonObject& object, QByteArray* out)
{
    out->append('{');
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first)
            out->append(',');
        first = false;
        writeString(it.key(), out);
        out->append(':');
        writeValue(it.value(), out);
    }
    out->append('}');
}

void writeValue(const QJsonValue& value, QByteArray* out)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out->append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        // An integer is kept as one; the variant tells.
        const QVariant number = value.toVariant();
        if (number.userType() == QMetaType::LongLong) {
            out->append(QByteArray::number(number.toLongLong()));
            break;
        }
        const double d = value.toDouble();
        if (qIsFinite(d))
            out->append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        else
            out->append("null");
        break;
    }
    case QJsonValue::String:
        writeString(value.toString(), out);
        break;
    case QJsonValue::Array: {
        out->append('[');
        const QJsonArray array = value.toArray();
        bool first = true;
        for (const QJsonValue& item : array) {
            if (!first)
                out->append(',');
            first = false;
            writeValue(item, out);
        }
        out->append(']');
        break;
    }
    case QJsonValue::Object:
        writeObject(value.toObject(), out);
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out->append("null");
        break;
    }
}

} // namespace

QByteArray CompactJson::write(const QJsonObject& object)
{
    QByteArray out;
    out.reserve(512);
    writeObject(object, &out);
    return out;
}
