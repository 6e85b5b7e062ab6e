#include "shell/entermobilenumber.h"

#include "foundation/serviceconfig.h"
#include "foundation/simpleqtlogger.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "widgets/accessibledecoration.h"
#include "widgets/checkbox.h"
#include "widgets/counttext.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/formerrorline.h"
#include "widgets/hintlineedit.h"
#include "widgets/keyboardreach.h"
#include "widgets/phonenumber.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

EnterMobileNumber::EnterMobileNumber(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(30);
    auto* heading = new QLabel(tr("EnterMobileNumber"), this);
    heading->setObjectName(QStringLiteral("RegisterPageLabel"));
    heading->setFont(Fonts::getFont(30));
    layout->addWidget(heading, 0, Qt::AlignCenter);
    layout->addSpacing(50);

    // A frame, so that the style sheet's underline reaches it.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("mobileNumberFrame"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    number = new HintLineEdit(frame);
    number->setFont(Fonts::getFont(30));
    number->setAlignment(Qt::AlignCenter);
    number->setPlaceholderText(CountText::digits(QStringLiteral("0912 345 67 89")));
    number->setObjectName(QStringLiteral("MobileNumberInput"));
    number->setAccessibleName(tr("_MobileNumberField"));
    // A number as people write it, as every number field takes it; whether
    // it is one is checked on its stored form when the user goes on.
    number->setValidator(
        new QRegularExpressionValidator(QRegularExpression(PhoneNumber::typedPattern()), number));
    CountText::followTyping(number);
    row->addWidget(number);
    row->addWidget(AccessibleDecoration::picture(
        QStringLiteral(":/Images/ic_communication_call bold .png"), 32, frame));
    layout->addWidget(frame, 0, Qt::AlignCenter);
    layout->addSpacing(20);

    error = new QLabel(tr("_ErrorMobileNumberNotValid"), this);
    error->setFont(Fonts::getFont(20));
    FormErrorLine::setUp(error);
    layout->addWidget(error, 0, Qt::AlignCenter);
    layout->addStretch();

    terms = new CheckBox(tr("TermOfAgrementLink"), this);
    terms->setFont(Fonts::getFont(20));
    layout->addWidget(terms, 0, Qt::AlignCenter);
    layout->addSpacing(5);
    next = new FlatButton(tr("into_nextbutton"), this);
    next->setObjectName(QStringLiteral("InvisibleNextButton"));
    next->setFont(Fonts::getFont(25));
    next->setFixedSize(128, 32);
    layout->addWidget(next, 0, Qt::AlignCenter);
    layout->addSpacing(50);
    number->setFocus();
    // Tab goes from the number to the terms box, its link and the button.
    KeyboardReach::enable(terms);
    KeyboardReach::enableLinks(terms->textLabel());
    KeyboardReach::enable(next);

    connect(terms, &CheckBox::linkClicked, this, &EnterMobileNumber::termOfAgrementClicked);
    connect(terms, &CheckBox::selected, this, &EnterMobileNumber::TermAreAccepted);
    connect(terms, &CheckBox::unselected, this, &EnterMobileNumber::TermNotAccepted);
    connect(next, &FlatButton::onClick, this, &EnterMobileNumber::nextClick);
    // A changed number clears its error; Enter goes on (keyPressEvent).
    connect(number, &QLineEdit::textChanged, this, &EnterMobileNumber::numberChanged);
}

QString EnterMobileNumber::getNumber() const
{
    return number->text();
}

bool EnterMobileNumber::isValidNumber(const QString& typed)
{
    return !PhoneNumber::normalized(typed).isEmpty();
}

void EnterMobileNumber::showError(int result)
{
    showErrorText(result == 330 ? tr("_ErrorMobileNumberNotValid")
                  : result == ProcedureHandler::DataOfAnotherNumber
                      ? tr("_ErrorDataOfAnotherNumber")
                      : tr("_ErrorNetwork"));
}

void EnterMobileNumber::showErrorText(const QString& text)
{
    error->setText(text);
    error->adjustSize();
    error->show();
}

void EnterMobileNumber::nextClick()
{
    // Nothing goes out before the terms are accepted; the person is told why.
    if (!terms->isChecked()) {
        error->setText(tr("_AcceptTermsFirst"));
        error->adjustSize();
        error->show();
        return;
    }
    L_DEBUG(QStringLiteral("EnterMobileNumber::nextClick ") + number->text());
    if (isValidNumber(number->text())) {
        error->hide();
        emit nextClicked();
        return;
    }
    error->setText(tr("_ErrorMobileNumberNotValid"));
    error->adjustSize();
    error->show();
}

void EnterMobileNumber::numberChanged()
{
    error->hide();
}

void EnterMobileNumber::termOfAgrementClicked(const QString& link)
{
    L_DEBUG(QStringLiteral("LINK:") + link);
    // The catalogue's link names a page of the service ("terms"): it is read
    // from the service the program talks to, whichever that is.
    const QUrl url = QUrl(ServiceConfig::webServiceBaseUrl()).resolved(QUrl(link));
    if (!QDesktopServices::openUrl(url))
        showErrorText(tr("_ErrorOpenLink").arg(url.toString()));
}

void EnterMobileNumber::TermAreAccepted()
{
    setNextButtonName(QStringLiteral("NextButton"));
    if (error->text() == tr("_AcceptTermsFirst"))
        error->hide();
}

void EnterMobileNumber::keyPressEvent(QKeyEvent* event)
{
    // Enter in the number field or on the terms box goes on as the button
    // does (the button and the link take their own).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        nextClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EnterMobileNumber::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    number->setFocus(Qt::OtherFocusReason);
}

void EnterMobileNumber::TermNotAccepted()
{
    setNextButtonName(QStringLiteral("InvisibleNextButton"));
}

void EnterMobileNumber::setNextButtonName(const QString& name)
{
    next->setObjectName(name);
    next->setStyleSheet(QString());
}
