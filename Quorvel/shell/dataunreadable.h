#ifndef DATAUNREADABLE_H
#define DATAUNREADABLE_H

#include <QWidget>

class FlatButton;
class QLabel;

// The window shown instead of everything else while the program's data
// cannot be opened or read: which folder, why, and a way to try again or to
// quit. Nothing is signed up or deleted while it shows.
class DataUnreadable : public QWidget
{
    Q_OBJECT
public:
    explicit DataUnreadable(QWidget* parent = nullptr);

    // The data folder and the reason as the store gave it, both shown as
    // plain text.
    void setProblem(const QString& folder, const QString& reason);

    QLabel* folderLabel() const { return folder; }
    QLabel* reasonLabel() const { return reason; }
    FlatButton* retryButton() const { return retry; }
    FlatButton* quitButton() const { return quit; }

signals:
    void retryRequested();
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title;
    QLabel* explanation;
    QLabel* folder;
    QLabel* reason;
    FlatButton* retry;
    FlatButton* quit;
};

#endif // DATAUNREADABLE_H
