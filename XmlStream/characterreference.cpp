#include "characterreference.h"

namespace {

// "&#x" and more digits than any character needs, leading zeros allowed.
const int kLongestReference = 32;

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters a document may hold.
bool isXmlCharacter(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

bool CharacterReference::add(char c)
{
    const int size = text.size();
    if (size == 0 || size >= kLongestReference || isComplete())
        return false;
    const bool numeric = size >= 2 && text.at(1) == '#';
    const bool hex = size >= 3 && numeric && text.at(2) == 'x';
    if (c != ';') {
        bool fits = false;
        if (size == 1)
            fits = c == '#' || isAsciiLetter(c);
        else if (!numeric)
            fits = isAsciiLetter(c);
        else if (size == 2)
            fits = c == 'x' || isDigit(c);
        else
            fits = hex ? isHexDigit(c) : isDigit(c);
        if (fits)
            text.append(c);
        return fits;
    }
    const QByteArray whole = text + ';';
    if (!numeric) {
        if (whole != "&lt;" && whole != "&gt;" && whole != "&amp;" && whole != "&apos;" &&
            whole != "&quot;")
            return false;
        text = whole;
        return true;
    }
    const int digitsFrom = hex ? 3 : 2;
    if (size <= digitsFrom)
        return false; // no digits
    quint32 value = 0;
    for (int i = digitsFrom; i < size; ++i) {
        const char d = text.at(i);
        const quint32 digit = isDigit(d)               ? quint32(d - '0')
                              : (d >= 'a' && d <= 'f') ? quint32(d - 'a' + 10)
                                                       : quint32(d - 'A' + 10);
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF)
            return false;
    }
    if (!isXmlCharacter(value))
        return false;
    text = whole;
    return true;
}

QByteArray CharacterReference::forParser() const
{
    if (text.size() < 4 || text.at(1) != '#')
        return text;
    const bool hex = text.at(2) == 'x';
    const int digitsFrom = hex ? 3 : 2;
    const quint32 value =
        text.mid(digitsFrom, text.size() - digitsFrom - 1).toUInt(nullptr, hex ? 16 : 10);
    if (value <= 0xFFFF)
        return text;
    QByteArray bytes(4, '\0');
    bytes[0] = char(0xF0 | (value >> 18));
    bytes[1] = char(0x80 | ((value >> 12) & 0x3F));
    bytes[2] = char(0x80 | ((value >> 6) & 0x3F));
    bytes[3] = char(0x80 | (value & 0x3F));
    return bytes;
}
