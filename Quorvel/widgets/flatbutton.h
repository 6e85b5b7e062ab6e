#ifndef FLATBUTTON_H
#define FLATBUTTON_H

#include <QLabel>

// A text button: a label that turns a left-button press and its release
// into onClick(). A press that is the second of a double-click whose first
// press went elsewhere (one that closed a popup over the button, say) does
// nothing: what the first click brought up is seen before the button acts.
// Its text is plain text. Tab reaches it, and Space or Return press it.
class FlatButton : public QLabel
{
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);
    FlatButton(const QString& text, QWidget* parent = nullptr);
    FlatButton(const QString& text, const QSize& size, QWidget* parent = nullptr);

    void setTextAlignment(Qt::Alignment alignment);

signals:
    void onClick();
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Pressed by key once made reachable (KeyboardReach).
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A left press on this button waits for its release.
    bool pressed = false;
    // When this button last took a left press; 0 before any.
    ulong lastPress = 0;
};

#endif // FLATBUTTON_H
