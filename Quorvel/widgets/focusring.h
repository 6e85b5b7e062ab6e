#ifndef FOCUSRING_H
#define FOCUSRING_H

#include <QWidget>

class QAbstractScrollArea;

// The ring around a list that shows the keyboard is in it: drawn over the
// list and its rows when Tab or Shift+Tab brought the focus there, never
// when a click did, and gone at a click in the list or when the focus
// leaves it. It takes no clicks itself.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    // Watches the list; the ring is a child of it, above its view.
    static FocusRing* attach(QAbstractScrollArea* list);
    ~FocusRing() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QAbstractScrollArea* list);
    void showOver();
    void hideRing();

    QAbstractScrollArea* list;
};

#endif // FOCUSRING_H
