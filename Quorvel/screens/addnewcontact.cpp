#include "screens/addnewcontact.h"
#include "widgets/accessibledecoration.h"

#include "Managers/Contact/contact.h"
#include "screens/screenfonts.h"
#include "widgets/counttext.h"
#include "widgets/customlineedit.h"
#include "widgets/flatbutton.h"
#include "widgets/formerrorline.h"
#include "widgets/phonenumber.h"
#include "widgets/stylesheetpaint.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace {

QString numberNotValid()
{
    return QCoreApplication::translate("EnterMobileNumber", "_ErrorMobileNumberNotValid");
}

} // namespace

AddNewContact::AddNewContact(QWidget* parent)
    : QWidget(parent), firstName(new CustomLineEdit(tr("_Name"), this)),
      lastName(new CustomLineEdit(tr("_Family"), this)),
      mobile(new CustomLineEdit(CountText::digits(QStringLiteral("09********")), this)),
      create(new FlatButton(tr("_Create"), this)), ignore(new FlatButton(tr("_Ignor"), this)),
      error(new QLabel(numberNotValid(), this))
{
    const QFont form = ScreenFonts::digits(12);
    for (CustomLineEdit* field : {firstName, lastName, mobile}) {
        field->setObjectName(QStringLiteral("UserProfileUsername"));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Each digit drawn as it is written.
        field->setFont(ScreenFonts::asTyped(12));
    }
    // The number in the interface's digits, as the contact's row and
    // profile show it, whichever digits the keyboard gives.
    CountText::followTyping(mobile);
    // Digits in any script, with the spaces, dashes and plus people write
    // (and the hint's stars, which the first key typed stands before).
    mobile->setValidator(new QRegularExpressionValidator(
        QRegularExpression(PhoneNumber::typedPattern(QStringLiteral("*"))), this));
    for (FlatButton* button : {create, ignore}) {
        button->setObjectName(QStringLiteral("AddNewContactButton"));
        button->setFont(ScreenFonts::digits(14));
    }
    error->setAlignment(Qt::AlignCenter);
    error->setFont(form);
    FormErrorLine::setUp(error);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(tr("_AddNewContact"), this));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(
        AccessibleDecoration::picture(QStringLiteral(":/Images/ic_form_person.png"), 32, this));
    nameRow->addWidget(firstName);
    auto* familyRow = new QHBoxLayout;
    familyRow->addWidget(lastName);
    auto* mobileRow = new QHBoxLayout;
    mobileRow->addWidget(AccessibleDecoration::picture(
        QStringLiteral(":/Images/ic_communication_call bold .png"), 32, this));
    mobileRow->addWidget(mobile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addWidget(ignore);
    for (QHBoxLayout* row : {title, nameRow, familyRow, mobileRow})
        layout->addLayout(row);
    // The error goes where it can be read whole, above the buttons.
    layout->addWidget(error);
    layout->addLayout(buttons);

    connect(create, &FlatButton::onClick, this, &AddNewContact::createPressed);
    connect(ignore, &FlatButton::onClick, this, &AddNewContact::ignorePressed);
    connect(mobile, &QLineEdit::textChanged, this, &AddNewContact::ChangeInData);
    connect(firstName, &QLineEdit::textChanged, this, &AddNewContact::ChangeInData);
    // Enter in any field submits the form as its button does.
    for (CustomLineEdit* field : {firstName, lastName, mobile})
        connect(field, &QLineEdit::returnPressed, this, &AddNewContact::createPressed);
}

void AddNewContact::createPressed()
{
    const QString number = PhoneNumber::normalized(mobile->text());
    if (firstName->isEmptyText() || number.isEmpty()) {
        error->setText(firstName->isEmptyText() ? tr("_EnterName") : numberNotValid());
        error->show();
        return;
    }
    Contact contact;
    contact.setFirstName(firstName->text());
    if (!lastName->isEmptyText())
        contact.setLastName(lastName->text());
    contact.setNumber(number);
    emit command(CMD_AddContact, QVariant::fromValue(contact));
    resetForm();
    hide();
}

void AddNewContact::ignorePressed()
{
    resetForm();
    hide();
}

void AddNewContact::ChangeInData()
{
    error->hide();
}

void AddNewContact::resetForm()
{
    error->hide();
    for (CustomLineEdit* field : {mobile, firstName, lastName})
        field->onTextChanged(QString());
}

void AddNewContact::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}
