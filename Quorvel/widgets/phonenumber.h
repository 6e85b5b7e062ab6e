#ifndef PHONENUMBER_H
#define PHONENUMBER_H

#include <QString>

// Mobile numbers as people write them (Persian or Arabic-Indic digits, a
// leading 0, +98, 0098 or 98, spaces and dashes) and as the service keeps
// them ("98" and the ten digits of the number): one rule for every number
// field and every search by number.
namespace PhoneNumber {

// Persian and Arabic-Indic digits as ASCII digits; every other character
// is kept as it is.
QString asciiDigits(const QString& text);
// What a number field lets be typed, as a regular expression: digits of
// any of the scripts, spaces, dashes and a plus in front, up to 24
// characters, and the characters also given (a field's hint's).
QString typedPattern(const QString& also = QString());
// A number as typed, shown as a heading shows it: the spaces and dashes
// left out, the digits in the interface's, and a number given with its
// plus as every such number reads (the plus on its left).
QString shownAsTyped(const QString& typed);
// The stored form of a mobile number as typed, or an empty string when the
// text is not one (a digit missing or too many, a letter).
QString normalized(const QString& typed);
// The digits a search for a number looks for in stored numbers: the typed
// digits in the stored form as far as they go ("0912" gives "98912",
// "+98 912" gives "98912", "۹۱۲" gives "912"); empty when the text is not
// only digits, spaces, dashes and a leading plus.
QString searchDigits(const QString& typed);
// Whether a stored number ("98...", with or without "+") is found by a
// text typed into a search.
bool matches(const QString& stored, const QString& typed);

} // namespace PhoneNumber

#endif // PHONENUMBER_H
