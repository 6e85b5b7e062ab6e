#include "widgets/counttext.h"

#include "foundation/numbertext.h"
#include "widgets/fonts.h"
#include "widgets/phonenumber.h"

#include <QLineEdit>

namespace {
const int kDigitCount = 10;
} // namespace

QString CountText::digits(const QString& latin)
{
    // The catalogue gives its language's digits, zero to nine; without a
    // catalogue, or with a broken entry, the digits stay Latin.
    const QString digits = tr("_Digits");
    if (digits.size() != kDigitCount)
        return latin;
    QString text = latin;
    for (QChar& c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = digits.at(c.unicode() - '0');
    }
    return text;
}

void CountText::followTyping(QLineEdit* field)
{
    // After the field's own handling of a change (one putting away its
    // hint), and on the field's text as it then is.
    QObject::connect(field, &QLineEdit::textChanged, field, [field] {
        const QString typed = field->text();
        const QString shown = digits(PhoneNumber::asciiDigits(typed));
        if (shown == typed)
            return;
        // One digit for another: the caret's place is the same.
        const int caret = field->cursorPosition();
        field->setText(shown);
        field->setCursorPosition(caret);
    });
}

QString CountText::number(qint64 count)
{
    return digits(QString::number(qMax<qint64>(count, 0)));
}

QString CountText::upTo(qint64 count, qint64 limit)
{
    return count > limit ? number(limit) + QLatin1Char('+') : number(count);
}

QString CountText::rounded(int count)
{
    return digits(NumberText::getNumberText(qMax(count, 0)));
}

QString CountText::members(qint64 count)
{
    return number(count) + QLatin1Char(' ') + (count == 1 ? tr("_OneMember") : tr("_Members"));
}

QFont CountText::font(const QFont& like)
{
    QFont written = Fonts::getInstance()->regular;
    if (like.pointSize() > 0)
        written.setPointSize(like.pointSize());
    else
        written.setPixelSize(like.pixelSize());
    written.setWeight(like.weight());
    return written;
}
