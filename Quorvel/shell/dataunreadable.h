#ifndef DATAUNREADABLE_H
#define DATAUNREADABLE_H

#include <QWidget>

class FlatButton;
class QLabel;

// The window shown instead of everything else while the program's data
// cannot be opened or read: which folder, why, and a way to try again or to
// quit. Nothing is signed up or deleted while it shows. Settings lost to
// damage (the store reads, its record is gone) are said as such, with the
// folder of the damaged copy and a sign-in again that keeps every
// conversation.
class DataUnreadable : public QWidget
{
    Q_OBJECT
public:
    explicit DataUnreadable(QWidget* parent = nullptr);

    // The data folder, and the reason in the interface's words with the
    // store's own words below as a detail; all shown as plain text.
    void setProblem(const QString& folder, const QString& reason);
    // The settings were lost to damage; damagedCopy is the folder their
    // damaged files are kept in (empty when none was kept).
    void setSettingsLost(const QString& folder, const QString& damagedCopy);
    bool settingsLostShown() const { return lost; }
    // The store's reason in the interface's language.
    static QString reasonInWords(const QString& reason);

    QLabel* folderLabel() const { return folder; }
    QLabel* reasonLabel() const { return reason; }
    QLabel* detailLabel() const { return detail; }
    QLabel* copyLabel() const { return copy; }
    FlatButton* retryButton() const { return retry; }
    FlatButton* signInAgainButton() const { return signInAgain; }
    FlatButton* quitButton() const { return quit; }

signals:
    void retryRequested();
    void signInAgainRequested();
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title;
    QLabel* explanation;
    QLabel* folder;
    QLabel* reasonCaption;
    QLabel* reason;
    QLabel* detail;
    QLabel* copyCaption;
    QLabel* copy;
    FlatButton* retry;
    FlatButton* signInAgain;
    FlatButton* quit;
    bool lost = false;
};

#endif // DATAUNREADABLE_H
