#ifndef EMPTYLISTGUIDE_H
#define EMPTYLISTGUIDE_H

#include <QList>
#include <QWidget>

class CustomScrollArea;
class FlatButton;
class QLabel;
class QVBoxLayout;

// What an empty side-panel list says instead of its rows: a short line on
// what to do next and a button for each way to do it, in the list's view
// near its top, where the keyboard reaches the buttons by Tab. It places
// itself as the list's view changes size.
class EmptyListGuide : public QWidget
{
    Q_OBJECT
public:
    EmptyListGuide(const QString& notice, CustomScrollArea* area);

    // A button under the line (and under the buttons added before).
    FlatButton* addButton(const QString& text, const QString& objectName);
    QLabel* notice() const { return line; }
    const QList<FlatButton*>& buttons() const { return ways; }
    // Shown while the list lists nothing (and is not filtered to nothing).
    void setShown(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    CustomScrollArea* area;
    QLabel* line;
    QVBoxLayout* column;
    QList<FlatButton*> ways;
};

#endif // EMPTYLISTGUIDE_H
