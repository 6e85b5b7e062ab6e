#include "screens/creategroup.h"
#include "widgets/accessiblebutton.h"

#include "foundation/simpleqtlogger.h"
#include "screens/picturechooser.h"
#include "screens/screenfonts.h"
#include "webapi/FileApi/uploadmanager.h"
#include "widgets/announcer.h"
#include "widgets/avatarviewer.h"
#include "widgets/customlineedit.h"
#include "widgets/elidedlabel.h"
#include "widgets/flatbutton.h"
#include "widgets/focusfield.h"
#include "widgets/stylesheetpaint.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>

namespace {

// Until one is chosen: the camera that says a picture can be chosen here.
const QString kDefaultPicture = QStringLiteral(":/Images/ic_camera_round bold .png");
// Both steps are as wide; step one is as high as its picture, field and
// buttons need, step two as its question, the name and its buttons.
const int kWidth = 300;
const int kStepOneHeight = 200;

} // namespace

CreateGroup::CreateGroup(QWidget* parent)
    : QWidget(parent), first(new QWidget(this)), second(new QWidget(this)),
      picture(new AvatarViewer(first)), name(new CustomLineEdit(tr("_EnterGroupName"), first)),
      question(new QLabel(tr("_CreateGroupQuestion"), second)), shownName(new ElidedLabel(second)),
      next(new FlatButton(tr("_Next"), first)), cancel(new FlatButton(tr("ـIgnore"), first)),
      create(new FlatButton(tr("_Create"), second)), back(new FlatButton(tr("_Back"), second))
{
    picture->setFixedSize(80, 80);
    picture->setAvatarSize(QSize(80, 80));
    picture->setPixmap(QPixmap(kDefaultPicture));
    picture->setObjectName(QStringLiteral("UserProfileUserImage"));
    name->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The name shows the digits as typed, as the group's panel shows it.
    name->setFont(ScreenFonts::asTyped(12));
    for (FlatButton* button : {next, cancel}) {
        button->setObjectName(QStringLiteral("AddNewContactButton"));
        button->setFont(ScreenFonts::bold(14));
    }
    for (FlatButton* button : {create, back}) {
        button->setContentsMargins(5, 5, 5, 5);
        button->setObjectName(QStringLiteral("AddNewContactButton"));
        button->setFont(ScreenFonts::bold(14));
    }
    question->setFont(ScreenFonts::asTyped(12));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    // The name as typed, digits and all, as the field showed it.
    QFont nameFont = ScreenFonts::asTyped(14);
    nameFont.setWeight(QFont::Bold);
    shownName->setFont(nameFont);
    shownName->setAlignment(Qt::AlignCenter);

    auto* one = new QVBoxLayout(first);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(picture);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    one->addLayout(pictureRow);
    one->addLayout(nameRow);
    one->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    one->addLayout(buttons);

    // Step two, as step one: what it is about above, its buttons below in
    // the same places as step one's (going on first in reading order).
    auto* two = new QVBoxLayout(second);
    two->addWidget(question);
    two->addWidget(shownName);
    two->addSpacing(10);
    auto* confirm = new QHBoxLayout;
    confirm->addWidget(create);
    confirm->addWidget(back);
    two->addLayout(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->setMargin(0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(first, 0, Qt::AlignCenter);
    layout->addWidget(second, 0, Qt::AlignCenter);

    connect(picture, &AvatarViewer::onClick, this, &CreateGroup::selectImage);
    // A button to a screen reader: it chooses the group's picture.
    picture->setAccessibleName(tr("_ChooseGroupPicture"));
    AccessibleButton::mark(picture);
    connect(next, &FlatButton::onClick, this, &CreateGroup::nextClicked);
    connect(cancel, &FlatButton::onClick, this, &CreateGroup::ignorClicked);
    connect(create, &FlatButton::onClick, this, &CreateGroup::createClicked);
    connect(back, &FlatButton::onClick, this, &CreateGroup::backClicked);
    connect(name, &QLineEdit::returnPressed, this, &CreateGroup::nextClicked);
    // A name typed is no longer missing.
    connect(name, &QLineEdit::textEdited, this, [this] { markName(false); });
    resetForm();
}

void CreateGroup::resetForm()
{
    // A picture still uploading belongs to the group that was not created:
    // it is dropped with its addresses, and the form shows no picture.
    forgetUpload();
    name->onTextChanged(QString());
    markName(false);
    showStep(true);
}

void CreateGroup::markName(bool wrong)
{
    const QString mark = wrong ? QStringLiteral("Error") : QString();
    if (name->objectName() == mark)
        return;
    name->setObjectName(mark);
    name->setStyleSheet(QString());
    name->style()->unpolish(name);
    name->style()->polish(name);
}

void CreateGroup::forgetUpload()
{
    UploadManager* uploads = UploadManager::getInstance();
    disconnect(uploads, nullptr, this, nullptr);
    if (!chosenPath.isEmpty() && fileUrl.isEmpty())
        uploads->cancelUpload(chosenPath);
    chosenPath.clear();
    fileUrl.clear();
    thumbnailUrl.clear();
    picture->setPixmap(QPixmap(kDefaultPicture));
}

void CreateGroup::showStep(bool one)
{
    if (!one)
        shownName->setText(name->text());
    first->setVisible(one);
    second->setVisible(!one);
    QWidget* step = one ? first : second;
    const QLayout* layout = second->layout();
    const int twoHeight = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth)
                                                      : layout->totalSizeHint().height();
    const QSize size(kWidth, one ? kStepOneHeight : twoHeight);
    step->setFixedSize(size);
    setFixedSize(size);
    // The keyboard goes with the step shown, to its first control: never
    // left on the step that went, nor behind the form.
    if (isVisible())
        FocusField::into(one ? first : second);
}

void CreateGroup::nextClicked()
{
    if (name->isEmptyText()) {
        markName(true);
        // The red line is only seen: a screen reader hears the refusal.
        Announcer::announce(this, tr("_EnterGroupName"));
        return;
    }
    showStep(false);
}

void CreateGroup::backClicked()
{
    showStep(true);
}

void CreateGroup::ignorClicked()
{
    hide();
}

void CreateGroup::selectImage()
{
    const QString path =
        PictureChooser::ask(this, tr("Open Image"), tr("Image Files (*.png *.jpg *.bmp)"));
    if (!path.isEmpty())
        choosePicture(path);
}

void CreateGroup::choosePicture(const QString& path)
{
    forgetUpload();
    chosenPath = path;
    UploadManager* uploads = UploadManager::getInstance();
    uploads->uploadFile(path, UploadMode_Static);
    connect(uploads, &UploadManager::uploadDone, this, &CreateGroup::uploadImageFinish);
    connect(uploads, &UploadManager::uploadFailed, this, &CreateGroup::uploadError);
}

void CreateGroup::uploadImageFinish(QString filePath, QString, QString url, QString thumbnail)
{
    if (filePath != chosenPath)
        return;
    picture->downloadAvatar(thumbnail);
    disconnect(UploadManager::getInstance(), nullptr, this, nullptr);
    fileUrl = url;
    thumbnailUrl = thumbnail;
}

void CreateGroup::uploadError(QString filePath, int error, QString message)
{
    L_DEBUG(QStringLiteral("CreateGroup::uploadError | %1 %2 %3")
                .arg(filePath)
                .arg(error)
                .arg(message));
}

void CreateGroup::createClicked()
{
    GroupInfo info;
    info.setAvUrl(fileUrl);
    info.setAvThUrl(thumbnailUrl);
    info.setName(name->text());
    GroupInfoMembers group;
    group.setInfo(info);
    emit sendCreateGroupCommand(group);
    hide();
}

void CreateGroup::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}
