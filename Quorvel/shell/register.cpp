#include "shell/register.h"

#include "foundation/simpleqtlogger.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/failuretoast.h"
#include "shell/intro.h"
#include "shell/localdatawiper.h"
#include "shell/stylesheetloader.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "widgets/counttext.h"
#include "widgets/phonenumber.h"
#include "widgets/toastmessage.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>

Register::Register(QWidget* parent) : QWidget(parent)
{
    setFixedSize(720, 480);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - 720) / 2, area.y() + (area.height() - 480) / 2);
    }
    loadStyleSheet(this);
    // Toasts appear over this window until the main window takes over.
    ToastMessage::setMainWindow(this);
    failureToast = new FailureToast(this);

    intro = new Intro(this);
    intro->setGeometry(0, 0, width(), height());
    connect(intro, &Intro::nextClicked, this, &Register::introNextClicked);

    mobilePage = new EnterMobileNumber(this);
    mobilePage->setGeometry(0, 0, width(), height());
    mobilePage->hide();
    connect(mobilePage, &EnterMobileNumber::nextClicked, this,
            &Register::enterMobileNumberNextClicked);

    codePage = new EnterActivationCode(this);
    codePage->setGeometry(0, 0, width(), height());
    codePage->hide();
    connect(codePage, &EnterActivationCode::showMobileNumberPage, this,
            &Register::showMobileNumberPage);
    connect(codePage, &EnterActivationCode::resendActivationCodeSIGNAL, this,
            &Register::sendActivationCode);
    connect(codePage, &EnterActivationCode::ivrRequest, this, &Register::ivrRequest);
    connect(codePage, &EnterActivationCode::activate, this, &Register::activate);

    L_DEBUG(QStringLiteral("Register::Register ") +
            QString::number(QDateTime::currentMSecsSinceEpoch()));
    LocalDataWiper::wipe();
    L_DEBUG(QStringLiteral("Register::Register ") +
            QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void Register::introNextClicked()
{
    intro->hide();
    mobilePage->show();
}

void Register::enterMobileNumberNextClicked()
{
    const QString number = normalizePhoneNumber();
    // The conversations kept for a sign-in again are one person's: another
    // number would mix two accounts.
    if (!SettingStorage::getInstance()->ownerMatches(number) &&
        SettingStorage::getInstance()->keepsData()) {
        mobilePage->showError(ProcedureHandler::DataOfAnotherNumber);
        return;
    }
    // The code page says the code was sent: it shows once the service has
    // said so. Meanwhile a second Enter asks nothing more (each request
    // counts against the number's tries).
    for (const Ask& ask : asks) {
        if (ask.fromNumberPage)
            return;
    }
    asks.append({mobilePage->getNumber(), true});
    emit startRegistration(number);
}

void Register::sendActivationCode()
{
    // The code goes again to the number the page shows, whatever the number
    // field was changed to since; while one is on its way, pressing again
    // asks nothing more.
    if (!asks.isEmpty() || codeNumber.isEmpty())
        return;
    asks.append({codeNumber, false});
    emit startRegistration(PhoneNumber::normalized(codeNumber));
}

QString Register::normalizePhoneNumber() const
{
    return PhoneNumber::normalized(mobilePage->getNumber());
}

void Register::showMobileNumberPage()
{
    mobilePage->show();
    codePage->hide();
}

void Register::ivrRequest()
{
    // One call asked at a time: pressing again while it is asked rings no
    // second time.
    if (voiceCallAsked)
        return;
    voiceCallAsked = true;
    failureToast->noteProcedure(PROC_IVRRequest);
    emit startIVRRequest();
}

void Register::activate()
{
    emit startActivation(codePage->getCode());
}

void Register::waitTold(Procedure procedure, int seconds)
{
    if (procedure == PROC_Register || procedure == PROC_Activation)
        toldWait = seconds;
}

void Register::apiResult(Procedure procedure, int result)
{
    L_DEBUG(QStringLiteral("Register::apiResult | #START"));
    // The voice-call request is told through the failure toast, or by a
    // line that the call is coming; the pages' error lines are not its own.
    if (procedure == PROC_IVRRequest) {
        voiceCallAsked = false;
        failureToast->procedureResult(procedure, result);
        if (result == 200)
            ToastMessage::getInstance()->showMessage(tr("_VoiceCallComing"));
        return;
    }
    const Ask asked =
        procedure == PROC_Register && !asks.isEmpty() ? asks.takeFirst() : Ask{QString(), false};
    if (procedure == PROC_Register && result == ProcedureHandler::DataOfAnotherNumber) {
        showMobileNumberPage();
        mobilePage->showError(result);
        return;
    }
    const int wait = toldWait;
    toldWait = 0;
    if (result != 200) {
        L_DEBUG(QStringLiteral("Register::apiResult error code:") + QString::number(result));
        // Too many tries of this number: the person is told how long to wait,
        // in the interface's digits.
        const QString waitText =
            wait > 0 ? tr("_ErrorWaitMinutes").arg(CountText::number((wait + 59) / 60)) : QString();
        if (!codePage->isHidden())
            wait > 0 ? codePage->showErrorText(waitText) : codePage->showError(result);
        else if (!mobilePage->isHidden())
            wait > 0 ? mobilePage->showErrorText(waitText) : mobilePage->showError(result);
        return;
    }
    if (procedure == PROC_Register) {
        // A refusal left the page where it was: the number's page says why,
        // and the code page after a code was sent keeps it.
        if (!mobilePage->isHidden() && asked.fromNumberPage) {
            codeNumber = asked.number;
            codePage->setNumber(PhoneNumber::shownAsTyped(asked.number));
            mobilePage->hide();
            codePage->show();
            codePage->resetWait();
        }
    } else if (procedure == PROC_Activation) {
        // Gone before the main window shows, so that the keyboard the
        // window gives up goes to the main window, not back to the desktop.
        hide();
        emit activationCompleted();
    }
}
