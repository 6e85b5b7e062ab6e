#ifndef SIGNUPGUARD_H
#define SIGNUPGUARD_H

#include <QJsonObject>
#include <QString>
#include <QStringList>

class ServiceStore;

// The bounds that keep an activation code from being found by trying: a
// code is dropped after a few wrong guesses (the person asks for a new one),
// and one phone number gets a few sign-ups and a few more wrong codes within
// a window (an hour), whoever asks and from wherever. Past a bound the
// number waits until the oldest counted attempt leaves the window; the wait
// is told in whole seconds. What was counted is kept in the service's store,
// so a restart forgets none of it. A number whose attempts have all left the
// window is forgotten as the next attempts are counted, and at most
// kNumbersCounted numbers are counted at once: past that a number not
// counted yet takes the place of the one whose latest attempt is the oldest
// among those below their bound of wrong codes (of all, when none is), so
// that the counts take bounded room however many numbers are tried, nobody
// is kept out by them, and fresh numbers do not free a guessed number.
class SignUpGuard
{
public:
    static constexpr int kWrongTriesPerCode = 3;
    static constexpr int kSignUpsPerWindow = 5;
    static constexpr int kWrongCodesPerWindow = 10;
    static constexpr int kNumbersCounted = 20000;

    // goesWith: areas whose record of a number goes when the number is
    // forgotten (its sign-up waiting for its code: the code has expired).
    SignUpGuard(ServiceStore* store, qint64 windowMs, const QStringList& goesWith = {});

    // Seconds until phone may sign up again or try a code again (0: now).
    int signUpWait(const QString& phone, qint64 nowMs) const;
    int activationWait(const QString& phone, qint64 nowMs) const;
    // Whether a code sent to phone still holds: the number's latest sign-up
    // is inside the window (a code lasts no longer than its sign-up counts).
    bool codeHolds(const QString& phone, qint64 nowMs) const;
    // Counts a sign-up, a wrong code; false when it could not be kept (the
    // attempt must then be refused, so that nothing goes uncounted).
    bool noteSignUp(const QString& phone, qint64 nowMs);
    bool noteWrongCode(const QString& phone, qint64 nowMs);
    // How many numbers are counted now.
    int numbersCounted() const;

private:
    int waitFor(const QString& phone, const char* list, int bound, qint64 nowMs) const;
    bool note(const QString& phone, const char* list, qint64 nowMs);
    // Every number gets its place in the order of its latest attempt (counts
    // kept by an older service had none).
    bool placeUnplaced();
    // Whether a number's kept counts are below its bound of wrong codes.
    static bool isOpen(const QJsonObject& record);

    ServiceStore* store;
    qint64 windowMs;
    QStringList goesWith;
};

#endif // SIGNUPGUARD_H
