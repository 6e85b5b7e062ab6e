#ifndef COUNTTEXT_H
#define COUNTTEXT_H

#include <QCoreApplication>
#include <QFont>
#include <QString>

class QLineEdit;

// How a count is written, the same on every screen (headers, profile panels,
// badges, the chat list, search results): its digits as the interface's
// language writes them, Persian digits in the Persian interface and Latin
// digits in the English one. Clock times and dates follow the same rule
// (DateConverter), and so do phone numbers (PhoneText).
class CountText
{
    Q_DECLARE_TR_FUNCTIONS(CountText)
public:
    // The count in the interface's digits; a negative count as none.
    static QString number(qint64 count);
    // A count shown up to a limit, "99+" beyond it.
    static QString upTo(qint64 count, qint64 limit);
    // A large count shortened to its tier ("1.5 thousand"), as counters of
    // likes show it.
    static QString rounded(int count);
    // A percentage ("150%") as the interface's language writes it, its
    // digits and its sign.
    static QString percent(int value);
    // A file's size ("2.5 MB") in the interface's digits and units.
    static QString fileSize(qint64 size);
    // How much of a transfer is done ("1.2 / 2.5 MB"), in the unit of its
    // total.
    static QString transferred(qint64 done, qint64 total);
    // "12 members" as the headers, panels and search results write it.
    static QString members(qint64 count);
    // The family that draws each digit as it is written, at the size of the
    // given font: a digits family that draws Latin digits as Persian ones
    // would write one count two ways.
    static QFont font(const QFont& like);
    // The Latin digits of the text in the interface's digits, everything
    // else as it is: a clock time or a date written with counts' digits.
    static QString digits(const QString& latin);
    // The digits in the field shown in the interface's digits as they are
    // typed, whichever digits the keyboard gives (Latin, Persian or
    // Arabic-Indic), typed or pasted; the caret stays where it was and
    // Ctrl+Z takes a key or a paste back as in any field. Connected after
    // the field's own handlers of a change.
    static void followTyping(QLineEdit* field);

private:
    // The unit a size of that much is written in.
    static QString sizeUnit(qint64 size);
};

#endif // COUNTTEXT_H
