#ifndef ENTERACTIVATIONCODE_H
#define ENTERACTIVATIONCODE_H

#include <QTimer>
#include <QWidget>

class FlatButton;
class QLabel;
class QLineEdit;

// The registration page that takes the activation code sent to the number.
class EnterActivationCode : public QWidget
{
    Q_OBJECT
public:
    explicit EnterActivationCode(QWidget* parent = nullptr);

    // The number the code was sent to, as its heading shows it
    // (PhoneNumber::shownAsTyped).
    void setNumber(const QString& number);
    // The code as typed, in ASCII digits.
    QString getCode() const;
    void resetWait();
    void showError(int result);
    // A line of its own under the page (a wait the service asked for).
    void showErrorText(const QString& text);

signals:
    void showMobileNumberPage();
    void resendActivationCodeSIGNAL();
    void ivrRequest();
    void activate();

public slots:
    void resendActivationCodeRequest();
    void changeMobileNumber();
    void activeByIVR();
    void updateProgressBar();
    void nextClick();
    void ActivateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* numberHeading;
    QLabel* error;
    FlatButton* ivrButton;
    QLineEdit* code;
    QString phoneNumber;
    QTimer timer;
    int wait = 0;
};

#endif // ENTERACTIVATIONCODE_H
