#ifndef DATECONVERTER_H
#define DATECONVERTER_H

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// Points in time as the texts the screens show: list times, last-seen lines
// and day headings, with dates in the Jalali calendar. Every word is a
// translation key of this class's context; every digit is written as counts
// write theirs (CountText), Persian digits in the Persian interface.
class DateConverter : public QObject
{
    Q_OBJECT
public:
    explicit DateConverter(QObject* parent = nullptr);

    // All zero when the Gregorian date is not valid.
    static void gregorianToJalali(int year, int month, int day, int& jalaliYear, int& jalaliMonth,
                                  int& jalaliDay);

    QString weekdayName(const QDateTime& time) const;
    QString jalaliMonthName(int month) const;
    QString jalaliShortDateText(const QDateTime& time) const;
    QString jalaliDateText(const QDate& date) const;
    // The time of day, "09:05", as bubbles and the chat list show it.
    static QString clockTime(const QDateTime& time);

    // "Now" is the system clock unless given.
    QString chatListTime(const QDateTime& time) const;
    QString chatListTime(const QDateTime& time, const QDateTime& now) const;
    // "online" only for someone online now; anyone else by the time he was
    // last seen, however recent.
    QString lastSeenText(const QDateTime& time, bool online = false) const;
    QString lastSeenText(const QDateTime& time, const QDateTime& now) const;
    QString lastSeenText(const QDateTime& time, bool online, const QDateTime& now) const;

    QString translate(const char* key) const;

    // The moment every "how long ago" of the screens is measured from: the
    // program's clock, or the one set (an empty one sets the program's
    // clock back).
    static QDateTime now();
    static void setClock(std::function<QDateTime()> clock);
};

#endif // DATECONVERTER_H
