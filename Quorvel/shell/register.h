#ifndef REGISTER_H
#define REGISTER_H

#include "webapi/GeneralApi/procedure.h"

#include <QList>
#include <QWidget>

class EnterActivationCode;
class EnterMobileNumber;
class FailureToast;
class Intro;

// The sign-up window: welcome, mobile number and activation code pages.
class Register : public QWidget
{
    Q_OBJECT
public:
    explicit Register(QWidget* parent = nullptr);

    Intro* introPage() const { return intro; }
    EnterMobileNumber* mobileNumberPage() const { return mobilePage; }
    EnterActivationCode* activationCodePage() const { return codePage; }
    FailureToast* getFailureToast() const { return failureToast; }
    // The number typed on the mobile page as the service keeps it ("98"
    // and ten digits), or an empty text when it is no mobile number.
    QString normalizePhoneNumber() const;

signals:
    void startRegistration(const QString& phoneNo);
    void startActivation(const QString& pinCode);
    void startIVRRequest();
    void activationCompleted();

public slots:
    void introNextClicked();
    void enterMobileNumberNextClicked();
    void sendActivationCode();
    void showMobileNumberPage();
    void ivrRequest();
    void apiResult(Procedure procedure, int result);
    // The service asked to wait before the next sign-up or code; the
    // procedure's result follows and shows it.
    void waitTold(Procedure procedure, int seconds);
    void activate();

private:
    Intro* intro;
    EnterMobileNumber* mobilePage;
    EnterActivationCode* codePage;
    FailureToast* failureToast;
    // Seconds of the last wait the service asked for, until its result came.
    int toldWait = 0;
    // A code asked for and not answered yet: the number as typed, and
    // whether the number page asked (a resend from the code page did not).
    struct Ask
    {
        QString number;
        bool fromNumberPage;
    };
    // Answered in the order asked, oldest first.
    QList<Ask> asks;
    // The number, as typed, that the code page's code was sent to.
    QString codeNumber;
    // A voice call asked for and not answered yet.
    bool voiceCallAsked = false;
};

#endif // REGISTER_H
