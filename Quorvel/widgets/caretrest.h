#ifndef CARETREST_H
#define CARETREST_H

#include <QObject>
#include <QTimer>

// The text caret of whatever field has the keyboard stops blinking a few
// seconds after the person last typed, clicked or moved the focus, and stays
// shown: an open window that nobody uses wakes nobody up. The next key,
// click or change of focus makes it blink again. Watches the whole
// application while it lives; gives the caret its blinking back when it
// goes.
class CaretRest : public QObject
{
    Q_OBJECT
public:
    // How long after the last use the caret rests, in ms.
    static constexpr int restAfter = 5000;

    explicit CaretRest(QObject* parent = nullptr);
    ~CaretRest() override;

    bool resting() const { return rests; }
    void setRestAfter(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();

    QTimer idle;
    // The blinking period to give back, as the platform set it.
    int flashTime = 0;
    bool rests = false;
};

#endif // CARETREST_H
