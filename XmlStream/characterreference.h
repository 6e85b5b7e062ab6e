#ifndef CHARACTERREFERENCE_H
#define CHARACTERREFERENCE_H

#include <QByteArray>

// One reference of a document's text or attribute value ("&...;"), read a
// byte at a time from its "&": whether it is one a document may hold (one of
// the five predefined names, or a number naming a character a document may
// hold), and what the parser is to get for it. A reference above U+FFFF is
// given as the character's UTF-8 bytes, since Qt 5's DOM reader cuts such a
// reference to 16 bits; any other is given as it came.
class CharacterReference
{
public:
    // The "&" was read.
    void start() { text = "&"; }
    void clear() { text.clear(); }
    // Takes the next byte; false when what was read cannot be such a
    // reference (nothing is taken then).
    bool add(char c);
    bool isComplete() const { return text.endsWith(';'); }
    // What the parser gets for a complete reference.
    QByteArray forParser() const;

private:
    QByteArray text;
};

#endif // CHARACTERREFERENCE_H
