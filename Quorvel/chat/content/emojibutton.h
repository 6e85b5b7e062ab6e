#ifndef EMOJIBUTTON_H
#define EMOJIBUTTON_H

#include <QLabel>
#include <QString>

// One emoji of the picker: shows the large picture of an emoji and reports
// the small one (the form that goes into messages) when clicked. A screen
// reader reads it as a button named by the emoji's characters. By keys: Tab
// reaches it, the arrows go to the emoji beside, above or below it on the
// screen, and Space or Return choose it.
class EmojiButton : public QLabel
{
    Q_OBJECT
public:
    // The room around the picture, on each axis.
    static const int kInset = 16;

    EmojiButton(const QString& code, QWidget* parent);
    explicit EmojiButton(QWidget* parent);

    static QString smallPath(const QString& code);
    static QString largePath(const QString& smallPath);

    void setEmoji(const QString& path);
    QString filePath() const { return path; }
    // Reports the emoji, as a click does.
    Q_INVOKABLE void press();

signals:
    void clicked(const QString& filePath);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The emoji of the same picker nearest this one in the arrow's direction.
    EmojiButton* neighbour(int key) const;

private:
    QString path;
};

#endif // EMOJIBUTTON_H
