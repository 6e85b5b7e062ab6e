#include "widgets/counttext.h"

#include "foundation/filesizetext.h"
#include "foundation/numbertext.h"
#include "widgets/fonts.h"
#include "widgets/phonenumber.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
const int kDigitCount = 10;

// Puts a key's or a paste's digits into the field already written as the
// interface writes them, through the field's own editing: the change joins
// its undo history as the typing it is (a text set anew would empty it).
class DigitsAsTyped : public QObject
{
public:
    explicit DigitsAsTyped(QLineEdit* field) : QObject(field), field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field || event->type() != QEvent::KeyPress || field->isReadOnly())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QString given;
        if (key->matches(QKeySequence::Paste))
            given = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
        else if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            given = key->text();
        const QString written = CountText::digits(PhoneNumber::asciiDigits(given));
        if (given.isEmpty() || written == given)
            return false;
        field->insert(written);
        return true;
    }

private:
    QLineEdit* field;
};
} // namespace

QString CountText::sizeUnit(qint64 size)
{
    const char* key = "_SizeBytes";
    switch (FileSizeText::findFileSizeTier(size)) {
    case FileSizeText::GB:
        key = "_SizeGB";
        break;
    case FileSizeText::MB:
        key = "_SizeMB";
        break;
    case FileSizeText::KB:
        key = "_SizeKB";
        break;
    case FileSizeText::Bytes:
        break;
    }
    // Without a catalogue the units are the Latin ones.
    const QString word = tr(key);
    return word.startsWith(QLatin1Char('_')) ? FileSizeText::getFileSizeTierString(size) : word;
}

QString CountText::fileSize(qint64 size)
{
    size = qMax<qint64>(0, size);
    return digits(FileSizeText::getFileSizeStringInTier(size, size)) + QLatin1Char(' ') +
           sizeUnit(size);
}

QString CountText::transferred(qint64 done, qint64 total)
{
    done = qMax<qint64>(0, done);
    total = qMax<qint64>(0, total);
    return digits(FileSizeText::getFileSizeStringInTier(done, total) + QStringLiteral(" / ") +
                  FileSizeText::getFileSizeStringInTier(total, total)) +
           QLatin1Char(' ') + sizeUnit(total);
}

QString CountText::percent(int value)
{
    // Without a catalogue, or with an entry that has no place for the
    // number, it is written the Latin way.
    QString form = tr("_Percent");
    if (!form.contains(QLatin1String("%1")))
        form = QStringLiteral("%1%");
    return form.arg(number(value));
}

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
    // Keys and pastes are written in the interface's digits as they come.
    field->installEventFilter(new DigitsAsTyped(field));
    // Whatever else brings other digits (a paste from the field's menu, a
    // drop, an input method) is written anew after the field's own handling
    // of a change (one putting away its hint), on the field's text as it
    // then is.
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
