#ifndef LABEL_H
#define LABEL_H

#include <QLabel>

// A label that reports a left-button press as clicked(); made reachable
// (KeyboardReach) it is clicked with Space or Return and shows the ring.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

#endif // LABEL_H
