#ifndef STORENOTICE_H
#define STORENOTICE_H

#include <QLabel>
#include <QStringList>
#include <QVariantMap>

// The strip under the top bar that tells, in words, which conversation (or
// which part of the data) cannot be opened, and which was found damaged and
// repaired, losing what could not be read, and that the data was opened on a
// full disk with the room kept in reserve. Each store is told once; its close
// button (reached by Tab, pressed by Space or Return) or a click on the strip
// puts it away until something new is told.
class FlatButton;

class StoreNotice : public QLabel
{
    Q_OBJECT
public:
    explicit StoreNotice(QWidget* parent = nullptr);

    // A notice of the core: "kind", "conversation", "part" and "reason".
    void tell(const QVariantMap& notice);
    // Lays the strip over the top of the window's content, width wide.
    void place(int top, int width);
    FlatButton* closeButton() const { return closer; }

signals:
    void shownOrHidden();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss();

    QString partName(const QString& store) const;
    QString sentence(const QVariantMap& notice) const;

    FlatButton* closer;
    QStringList keys;
    QStringList lines;
};

#endif // STORENOTICE_H
