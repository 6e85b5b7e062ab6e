#ifndef ICONBUTTON_H
#define ICONBUTTON_H

#include <QLabel>

// An icon button: a label showing an icon that turns a left-button release
// into onClick(), as does Space or Return once Tab has reached it. The style
// sheet draws its background.
class IconButton : public QLabel
{
    Q_OBJECT
public:
    explicit IconButton(QWidget* parent = nullptr);
    IconButton(const QSize& size, QWidget* parent = nullptr);
    IconButton(const QSize& size, const QString& iconPath, QWidget* parent = nullptr);

    void setIcon(const QString& iconPath);
    void setIconAtIconSize(const QString& iconPath);
    // On a button of a fixed size, a picture larger than the room inside it
    // (its size less the ring's margins) is shown whole, scaled into it.
    void setIconPixmap(const QPixmap& pixmap);
    QSize getIconSize() const { return iconSize; }
    // Resizes the button; its icon keeps the size it was drawn at.
    void setButtonSize(const QSize& size) { resize(size); }

signals:
    void onClick();

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Pressed by key once made reachable (KeyboardReach).
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPicture();

    QSize iconSize;
    QPixmap picture; // as given to setIconPixmap; null for an icon
};

#endif // ICONBUTTON_H
