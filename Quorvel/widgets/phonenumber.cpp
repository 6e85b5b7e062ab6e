#include "widgets/phonenumber.h"

#include "widgets/counttext.h"
#include "widgets/phonetext.h"

#include <QRegularExpression>

namespace {

const QLatin1String kCountry("98");
// The digits of a mobile number without its country code.
const int kNationalDigits = 10;

// The typed text's digits, spaces and dashes left out; empty when anything
// else is there (a plus only in front).
QString bareDigits(const QString& typed, bool* plus)
{
    const QString ascii = PhoneNumber::asciiDigits(typed.trimmed());
    QString digits;
    *plus = false;
    for (int i = 0; i < ascii.size(); ++i) {
        const QChar c = ascii.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
        else if (c == QLatin1Char('+') && digits.isEmpty() && !*plus)
            *plus = true;
        else if (!(c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x00A0) ||
                   c == QChar(0x200C) || c == QChar(0x202A) || c == QChar(0x202C) ||
                   c == QChar(0x200E) || c == QChar(0x200F)))
            return QString();
    }
    return digits;
}

} // namespace

QString PhoneNumber::asciiDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) // Persian
            c = QChar('0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
            c = QChar('0' + (u - 0x0660));
    }
    return out;
}

QString PhoneNumber::typedPattern(const QString& also)
{
    return QStringLiteral("[+]?[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669} \\-") +
           QRegularExpression::escape(also) + QStringLiteral("]{0,24}");
}

QString PhoneNumber::shownAsTyped(const QString& typed)
{
    QString compact = asciiDigits(typed.trimmed());
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return compact.startsWith(QLatin1Char('+')) ? PhoneText::number(compact)
                                                : CountText::digits(compact);
}

QString PhoneNumber::normalized(const QString& typed)
{
    bool plus = false;
    QString digits = bareDigits(typed, &plus);
    if (digits.startsWith(QLatin1String("00")) && !plus)
        digits.remove(0, 2);
    else if (digits.startsWith(QLatin1Char('0')) && !plus)
        digits.remove(0, 1);
    if (digits.size() == kNationalDigits + 2 && digits.startsWith(kCountry))
        digits.remove(0, 2);
    // The service's range of mobile numbers.
    const qint64 value = digits.toLongLong();
    if (digits.size() != kNationalDigits || value < 9000000001LL || value > 9999999998LL)
        return QString();
    return kCountry + digits;
}

QString PhoneNumber::searchDigits(const QString& typed)
{
    bool plus = false;
    QString digits = bareDigits(typed, &plus);
    if (digits.isEmpty())
        return QString();
    if (!plus && digits.startsWith(QLatin1String("00")))
        return digits.mid(2);
    if (!plus && digits.startsWith(QLatin1Char('0')))
        return kCountry + digits.mid(1);
    return digits;
}

bool PhoneNumber::matches(const QString& stored, const QString& typed)
{
    const QString wanted = searchDigits(typed);
    if (wanted.isEmpty())
        return false;
    bool plus = false;
    const QString number = bareDigits(stored, &plus);
    return !number.isEmpty() && number.contains(wanted);
}
