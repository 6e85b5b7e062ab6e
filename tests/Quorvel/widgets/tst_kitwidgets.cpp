// The clickable widgets of the kit, driven with the mouse and the keyboard:
// labels, the hint line edit, the spinner, buttons, check boxes, radio buttons
// and the unread badge.

#include "kittestsupport.h"
#include "widgets/avatarviewer.h"
#include "widgets/caretrest.h"
#include "widgets/checkbox.h"
#include "widgets/checkboxgroup.h"
#include "widgets/customlineedit.h"
#include "widgets/doublestatebutton.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/keyboardreach.h"
#include "widgets/label.h"
#include "widgets/radiobutton.h"
#include "widgets/statictextlabel.h"
#include "widgets/waitingspinnerwidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace KitTest;

class TestKitWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void labelReportsLeftPressOnly();
    void staticTextLabelInksAsAPlainLabel_data();
    void staticTextLabelInksAsAPlainLabel();
    void buttonsReportLeftReleaseOnly_data();
    void buttonsReportLeftReleaseOnly();
    void flatButtonTextIsPlain();
    void flatButtonIgnoresADoubleClickBegunElsewhere_data();
    void flatButtonIgnoresADoubleClickBegunElsewhere();
    void doubleStateButton();

    void lineEditShowsHintUntilTyping();
    void lineEditHintComesBackWhenEmptied();
    void lineEditKeepsCaretAndKeysAtHint();
    void lineEditPasteReplacingHint();
    void lineEditKeepsTextHoldingItsHint_data();
    void lineEditKeepsTextHoldingItsHint();

    void checkBoxClicksAndImages();
    void checkBoxDisabled();
    void checkBoxLinkAndGroup();
    void checkBoxGroupDeletedBeforeItsBoxes();
    void pictureButtonShowsItsPictureWhole();
    void radioButton();
    void radioButtonRingWhole_data();
    void radioButtonRingWhole();

    void spinnerRules_data();
    void spinnerRules();
    void spinnerTrail();
    void spinnerStartStop();

    void unreadBadge_data();
    void unreadBadge();

    void caretRestsUntilTheNextUse();

private:
    QPixmap checkedPicture, checkedDisabledPicture, uncheckedPicture, uncheckedDisabledPicture;
    QPixmap radioOn, radioOnDisabled, radioOff, radioOffDisabled;
};

void TestKitWidgets::initTestCase()
{
    QPixmapCache::setCacheLimit(100 * 1024);
    checkedPicture = seedCache("cacheCheckboxChecked", Qt::green);
    checkedDisabledPicture = seedCache("cacheCheckboxCheckedDisbled", Qt::darkGreen);
    uncheckedPicture = seedCache("cacheCheckboxUNChecked", Qt::white);
    uncheckedDisabledPicture = seedCache("cacheCheckboxUNCheckedDisabled", Qt::gray);
    radioOn = seedCache("radioButtonImageChecked", Qt::blue);
    radioOnDisabled = seedCache("radioButtonImageCheckedDisabled", Qt::darkBlue);
    radioOff = seedCache("radioButtonImageUnChecked", Qt::yellow);
    radioOffDisabled = seedCache("radioButtonImageUnCheckedDisabled", Qt::darkYellow);
}

void TestKitWidgets::labelReportsLeftPressOnly()
{
    Label label;
    label.resize(50, 20);
    QSignalSpy clicked(&label, &Label::clicked);
    QTest::mousePress(&label, Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

namespace {
// The box of the pixels a widget inks over its white background.
QRect inkBox(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

void styleLabel(QLabel* label, Qt::LayoutDirection direction, Qt::Alignment alignment,
                const QString& text)
{
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setLayoutDirection(direction);
    label->setAlignment(alignment);
    label->setText(text);
    label->resize(120, 30);
}
} // namespace

void TestKitWidgets::staticTextLabelInksAsAPlainLabel_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("text");
    QTest::newRow("left to right")
        << Qt::LeftToRight << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("12:34");
    QTest::newRow("right to left")
        << Qt::RightToLeft << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("۱۲:۳۴");
    QTest::newRow("right-to-left words")
        << Qt::LeftToRight << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("ویرایش");
    QTest::newRow("right, top") << Qt::LeftToRight << int(Qt::AlignRight | Qt::AlignTop)
                                << QStringLiteral("edited");
    QTest::newRow("centred") << Qt::LeftToRight << int(Qt::AlignCenter) << QStringLiteral("7");
}

// The label that keeps its text shaped inks where a plain label inks the
// same text, and a new text shows at once, never the one shaped before.
void TestKitWidgets::staticTextLabelInksAsAPlainLabel()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, alignment);
    QFETCH(QString, text);
    QLabel plain;
    StaticTextLabel kept;
    styleLabel(&plain, direction, Qt::Alignment(alignment), text);
    styleLabel(&kept, direction, Qt::Alignment(alignment), QStringLiteral("0:00 old"));
    QVERIFY(!inkBox(&kept).isEmpty());
    kept.setText(text);
    const QRect expected = inkBox(&plain);
    const QRect box = inkBox(&kept);
    QVERIFY(!expected.isEmpty());
    QVERIFY2(qAbs(box.left() - expected.left()) <= 1 && qAbs(box.right() - expected.right()) <= 1 &&
                 qAbs(box.top() - expected.top()) <= 1 &&
                 qAbs(box.bottom() - expected.bottom()) <= 1,
             qPrintable(QStringLiteral("inked at %1,%2 %3x%4, a plain label at %5,%6 %7x%8")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
}

void TestKitWidgets::buttonsReportLeftReleaseOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::newRow("flat") << "flat" << QSize(60, 30);
    QTest::newRow("icon") << "icon" << QSize(32, 32);
    QTest::newRow("unread") << "unread" << QSize(32, 32);
}

void TestKitWidgets::buttonsReportLeftReleaseOnly()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    std::unique_ptr<QWidget> button;
    std::unique_ptr<QSignalSpy> spy;
    if (kind == "flat") {
        auto* b = new FlatButton("ok", QSize(60, 30));
        spy.reset(new QSignalSpy(b, &FlatButton::onClick));
        button.reset(b);
    } else if (kind == "icon") {
        auto* b = new IconButton(QSize(32, 32), ":/Images/ic_search.png");
        spy.reset(new QSignalSpy(b, &IconButton::onClick));
        button.reset(b);
    } else {
        auto* b = new IconButtonUnreadCount(QSize(32, 32), ":/Images/ic_search.png");
        spy.reset(new QSignalSpy(b, &IconButton::onClick));
        button.reset(b);
    }
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button.get()));
    // Drawn at their own size, with their text or icon.
    const QImage picture = button->grab().toImage();
    QCOMPARE(picture.size(), size);
    QVERIFY(colourCount(picture) >= 2);
    QTest::mouseClick(button.get(), Qt::RightButton);
    QTest::mouseClick(button.get(), Qt::MiddleButton);
    QCOMPARE(spy->count(), 0);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(spy->count(), 1);

    // Hovering shows the pointing hand, leaving the arrow.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button.get(), &enter);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button.get(), &leave);
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
}

void TestKitWidgets::flatButtonTextIsPlain()
{
    FlatButton button("<b>bold</b><img src='x'>", QSize(200, 30));
    QCOMPARE(button.textFormat(), Qt::PlainText);
    QSignalSpy entered(&button, &FlatButton::mouseEntered);
    QSignalSpy left(&button, &FlatButton::mouseLeft);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
    QVERIFY(!isBlank(&button));
}

namespace {
// Stands over what lies behind it and goes at the first press, as a popup
// closed by a click outside it does.
class Cover : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent*) override { hide(); }
};
} // namespace

// Clicks reach the button through the window, as the mouse's do. The second
// press of a double-click whose first press closed a cover over the button
// does not press it; a double-click all on the button acts as before.
void TestKitWidgets::flatButtonIgnoresADoubleClickBegunElsewhere_data()
{
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("clicks");
    QTest::newRow("double-click begun on a cover") << true << true << 0;
    QTest::newRow("click on a cover") << true << false << 0;
    QTest::newRow("double-click on the button") << false << true << 2;
    QTest::newRow("click on the button") << false << false << 1;
}

void TestKitWidgets::flatButtonIgnoresADoubleClickBegunElsewhere()
{
    QFETCH(bool, covered);
    QFETCH(bool, doubleClick);
    QFETCH(int, clicks);
    QWidget window;
    window.resize(200, 100);
    auto* button = new FlatButton("ok", QSize(80, 30), &window);
    button->move(60, 35);
    auto* cover = new Cover(&window);
    cover->setGeometry(window.rect());
    cover->setVisible(covered);
    QSignalSpy clicked(button, &FlatButton::onClick);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = button->geometry().center();
    if (doubleClick)
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(cover->isVisible(), false);
    QCOMPARE(clicked.count(), clicks);
    // Once uncovered, a click of its own presses it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), clicks + 1);
}

void TestKitWidgets::doubleStateButton()
{
    const QPixmap on = seedCache("dsbOn", Qt::red, 24);
    const QPixmap off = seedCache("dsbOff", Qt::black, 24);
    DoubleStateButton button;
    button.setImages("dsbOn", ":/Images/none.png", "dsbOff", ":/Images/none.png", QSize(24, 24));
    QCOMPARE(button.size(), QSize(24, 24));
    // Nothing shows before the first setState.
    QVERIFY(button.pixmap(Qt::ReturnByValue).isNull());
    button.setState(false);
    QCOMPARE(button.pixmap(Qt::ReturnByValue).cacheKey(), off.cacheKey());

    QSignalSpy clicked(&button, &DoubleStateButton::clicked);
    QTest::mouseClick(&button, Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.at(0).at(0).toBool(), true);
    QCOMPARE(clicked.at(1).at(0).toBool(), false);
    QCOMPARE(button.getState(), true);
    QCOMPARE(button.pixmap(Qt::ReturnByValue).cacheKey(), on.cacheKey());
}

void TestKitWidgets::lineEditShowsHintUntilTyping()
{
    CustomLineEdit edit("Name");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(edit.text(), QString("Name"));
    QCOMPARE(edit.cursorPosition(), 0);
    QVERIFY(edit.isEmptyText());
    QCOMPARE(edit.placeholderText(), QString());

    QSignalSpy changed(&edit, &CustomLineEdit::stringChanged);
    QTest::keyClick(&edit, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(edit.text(), QString("a"));
    QVERIFY(!edit.isEmptyText());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), QString("a"));

    // Persian text arrives as characters, never as the hint.
    QTest::sendKeyEvent(QTest::KeyAction::Click, &edit, Qt::Key_unknown, QStringLiteral("\u0633"),
                        Qt::NoModifier);
    QCOMPARE(edit.text(), QStringLiteral("a\u0633"));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("a\u0633"));
    for (const QList<QVariant>& args : qAsConst(changed))
        QVERIFY(!args.at(0).toString().contains("Name"));
}

void TestKitWidgets::lineEditHintComesBackWhenEmptied()
{
    CustomLineEdit edit("Name");
    edit.show();
    QTest::keyClicks(&edit, "ab");
    QSignalSpy changed(&edit, &CustomLineEdit::stringChanged);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(changed.last().at(0).toString(), QString("a"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(changed.last().at(0).toString(), QString());
    QVERIFY(edit.isEmptyText());
    QCOMPARE(edit.text(), QString("Name"));
    QCOMPARE(edit.cursorPosition(), 0);
}

void TestKitWidgets::lineEditKeepsCaretAndKeysAtHint()
{
    CustomLineEdit edit("Phone number");
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy changed(&edit, &CustomLineEdit::stringChanged);
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    QCOMPARE(edit.cursorPosition(), 0);
    QTest::keyClick(&edit, Qt::Key_End);
    QCOMPARE(edit.cursorPosition(), 0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("Phone number"));
    QVERIFY(edit.isEmptyText());
    QCOMPARE(changed.count(), 0);
}

void TestKitWidgets::lineEditPasteReplacingHint()
{
    CustomLineEdit edit("Name");
    edit.show();
    QGuiApplication::clipboard()->setText("pasted words");
    edit.selectAll();
    QSignalSpy changed(&edit, &CustomLineEdit::stringChanged);
    edit.paste();
    QCOMPARE(edit.text(), QString("pasted words"));
    QVERIFY(!edit.isEmptyText());
    QCOMPARE(changed.last().at(0).toString(), QString("pasted words"));
}

void TestKitWidgets::lineEditKeepsTextHoldingItsHint_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::newRow("set by a form") << false;
    QTest::newRow("pasted over the hint") << true;
}

void TestKitWidgets::lineEditKeepsTextHoldingItsHint()
{
    // A group's name, set by the edit form or pasted, that has the hint's
    // words in it is kept whole.
    QFETCH(bool, pasted);
    CustomLineEdit edit("Group name");
    edit.show();
    const QString name("Old Group name");
    if (pasted) {
        QGuiApplication::clipboard()->setText(name);
        edit.selectAll();
        edit.paste();
    } else {
        edit.setText(name);
    }
    QCOMPARE(edit.text(), name);
}

void TestKitWidgets::checkBoxClicksAndImages()
{
    CheckBox box("Send with Enter");
    box.show();
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), uncheckedPicture.cacheKey());
    QSignalSpy selected(&box, &CheckBox::selected);
    QSignalSpy unselected(&box, &CheckBox::unselected);
    QTest::mouseClick(box.imageLabel(), Qt::LeftButton);
    QVERIFY(box.isChecked());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), checkedPicture.cacheKey());
    QTest::mouseClick(box.imageLabel(), Qt::LeftButton);
    QVERIFY(!box.isChecked());
    QCOMPARE(unselected.count(), 1);

    // setChecked draws but never signals.
    box.setChecked(true);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), checkedPicture.cacheKey());

    // Every check box shares the same cached pictures.
    CheckBox other;
    QCOMPARE(other.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), uncheckedPicture.cacheKey());
}

void TestKitWidgets::checkBoxDisabled()
{
    CheckBox box("x");
    box.show();
    box.setEnabled(false);
    // Disabling alone does not redraw.
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), uncheckedPicture.cacheKey());
    QSignalSpy selected(&box, &CheckBox::selected);
    box.imageLabel()->clicked();
    QCOMPARE(selected.count(), 0);
    QVERIFY(!box.isChecked());
    box.setChecked(true);
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(),
             checkedDisabledPicture.cacheKey());
    box.setChecked(false);
    QCOMPARE(box.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(),
             uncheckedDisabledPicture.cacheKey());
}

void TestKitWidgets::checkBoxLinkAndGroup()
{
    CheckBox box("I accept the <a href=\"terms\">terms</a>");
    QSignalSpy link(&box, &CheckBox::linkClicked);
    emit box.textLabel()->linkActivated("terms");
    QCOMPARE(link.count(), 1);
    QCOMPARE(link.first().at(0).toString(), QString("terms"));

    CheckBoxGroup group;
    CheckBox a, b, c;
    for (CheckBox* item : {&a, &b, &c})
        group.addCheckBox(item);
    a.setChecked(true);
    b.setChecked(true);
    QTest::mouseClick(c.imageLabel(), Qt::LeftButton);
    QVERIFY(a.isChecked() && b.isChecked() && c.isChecked());
    group.setExclusive(true);
    QTest::mouseClick(c.imageLabel(), Qt::LeftButton); // unchecks c
    QTest::mouseClick(c.imageLabel(), Qt::LeftButton); // checks c, others off
    QVERIFY(!a.isChecked() && !b.isChecked() && c.isChecked());

    // By keys: Space ticks a box and unticks the others; a box added twice
    // or deleted meanwhile leaves the group sound.
    group.addCheckBox(&a);
    auto* gone = new CheckBox;
    group.addCheckBox(gone);
    gone->setChecked(true);
    delete gone;
    QTest::keyClick(&a, Qt::Key_Space);
    QVERIFY(a.isChecked() && !b.isChecked() && !c.isChecked());
    QTest::keyClick(&b, Qt::Key_Space);
    QVERIFY(!a.isChecked() && b.isChecked() && !c.isChecked());
    QTest::keyClick(&b, Qt::Key_Space); // unticks b alone
    QVERIFY(!a.isChecked() && !b.isChecked() && !c.isChecked());
}

void TestKitWidgets::checkBoxGroupDeletedBeforeItsBoxes()
{
    // The boxes laid out inside the group go with it: the group must not hear
    // of their end once its own part is gone (a memory checker sees the list
    // being touched after it was freed).
    QPointer<CheckBox> inside;
    {
        auto* group = new CheckBoxGroup;
        group->setExclusive(true);
        auto* column = new QVBoxLayout(group);
        for (int i = 0; i < 3; ++i) {
            auto* box = new CheckBox(group);
            column->addWidget(box);
            group->addCheckBox(box);
            inside = box;
        }
        inside->setChecked(true);
        delete group;
    }
    QVERIFY(inside.isNull());

    // A box that outlives its group is left alone by it.
    CheckBox outside;
    {
        CheckBoxGroup group;
        group.setExclusive(true);
        group.addCheckBox(&outside);
    }
    QTest::keyClick(&outside, Qt::Key_Space);
    QVERIFY(outside.isChecked());
}

void TestKitWidgets::pictureButtonShowsItsPictureWhole()
{
    // A round picture as large as its button (the profile page's avatar) is
    // not cut off at its sides by the room the keyboard's ring keeps inside
    // the button, whether that room came before or after the picture.
    QPixmap round(80, 80);
    round.fill(Qt::red);
    for (const bool ringFirst : {true, false}) {
        IconButton button(QSize(40, 40), ":/Images/ic_camera_round bold .png");
        button.setFixedSize(80, 80);
        if (ringFirst)
            KeyboardReach::enable(&button);
        button.setIconPixmap(round);
        if (!ringFirst)
            KeyboardReach::enable(&button);
        QVERIFY(button.contentsRect().width() < 80);
        const QSize shown = button.pixmap(Qt::ReturnByValue).size();
        QVERIFY2(shown.width() <= button.contentsRect().width() &&
                     shown.height() <= button.contentsRect().height(),
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        QCOMPARE(shown.width(), shown.height());
        // An icon set later is shown as it is.
        button.setIcon(":/Images/ic_search.png");
        QCOMPARE(button.pixmap(Qt::ReturnByValue).size(),
                 QIcon(":/Images/ic_search.png").pixmap(QSize(80, 80)).size());
    }

    // Resized, a button keeps the icon at the size it was drawn at.
    IconButton sized(QSize(24, 24), ":/Images/ic_search.png");
    const QSize drawn = sized.pixmap(Qt::ReturnByValue).size();
    sized.setButtonSize(QSize(48, 30));
    QCOMPARE(sized.size(), QSize(48, 30));
    QCOMPARE(sized.pixmap(Qt::ReturnByValue).size(), drawn);

    // A button that is not of a fixed size grows around its picture instead.
    IconButton free;
    KeyboardReach::enable(&free);
    free.setIconPixmap(round);
    QCOMPARE(free.pixmap(Qt::ReturnByValue).size(), QSize(80, 80));
}

void TestKitWidgets::radioButton()
{
    RadioButton first, second;
    first.setText("<b>Option</b>");
    QCOMPARE(first.textLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(first.objectName(), QString("CustomRadioButton"));
    // The direction is the application's, as everywhere.
    QCOMPARE(first.layoutDirection(), QApplication::layoutDirection());
    QCOMPARE(first.imageLabel()->size(), QSize(15, 15));
    QCOMPARE(first.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), radioOff.cacheKey());
    connect(&first, &RadioButton::clicked, &second, &RadioButton::deselect);
    connect(&second, &RadioButton::clicked, &first, &RadioButton::deselect);

    QSignalSpy clicked(&first, &RadioButton::clicked);
    QTest::mouseClick(first.imageLabel(), Qt::LeftButton);
    QTest::mouseClick(first.imageLabel(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QVERIFY(first.isSelected());
    QCOMPARE(first.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), radioOn.cacheKey());

    QTest::mouseClick(second.imageLabel(), Qt::LeftButton);
    QVERIFY(second.isSelected());
    QVERIFY(!first.isSelected());
    QCOMPARE(clicked.count(), 2);

    second.setEnabled(false);
    second.setSelected(true);
    QCOMPARE(second.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(), radioOnDisabled.cacheKey());
    second.deselect();
    QTest::mouseClick(second.imageLabel(), Qt::LeftButton);
    QVERIFY(!second.isSelected());
    QCOMPARE(second.imageLabel()->pixmap(Qt::ReturnByValue).cacheKey(),
             radioOffDisabled.cacheKey());
}

void TestKitWidgets::radioButtonRingWhole_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

// The ring a radio button reached by Tab shows goes round its whole image,
// none of it cut off by the button's own edge, whichever side the image is.
void TestKitWidgets::radioButtonRingWhole()
{
    QFETCH(Qt::LayoutDirection, direction);
    QWidget host;
    host.setLayoutDirection(direction);
    auto* row = new QHBoxLayout(&host);
    auto* single = new RadioButton(&host);
    auto* multiple = new RadioButton(&host);
    single->setText(QStringLiteral("One"));
    multiple->setText(QStringLiteral("Many"));
    row->addWidget(single);
    row->addWidget(multiple);
    row->addStretch();
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    single->setFocus(Qt::TabFocusReason);
    QTest::keyClick(single, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(multiple));

    const QImage face = multiple->grab().toImage();
    QRect ring;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QColor c = face.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 80 && c.green() < 170 && c.blue() < 80)
                ring |= QRect(x, y, 1, 1);
        }
    }
    const QRect image = multiple->imageLabel()->geometry();
    QVERIFY2(ring.left() < image.left() && ring.right() > image.right() &&
                 ring.top() < image.top() && ring.bottom() > image.bottom(),
             qPrintable(QStringLiteral("ring %1,%2..%3,%4 around the image %5,%6..%7,%8 of %9x%10")
                            .arg(ring.left())
                            .arg(ring.top())
                            .arg(ring.right())
                            .arg(ring.bottom())
                            .arg(image.left())
                            .arg(image.top())
                            .arg(image.right())
                            .arg(image.bottom())
                            .arg(face.width())
                            .arg(face.height())));
}

void TestKitWidgets::spinnerRules_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("turns");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<int>("interval");
    QTest::newRow("defaults") << 20 << 1.5707963267948966 << 20 << 31;
    QTest::newRow("12 lines, 1 turn") << 12 << 1.0 << 12 << 83;
    QTest::newRow("no lines clamps to one") << 0 << 1.0 << 1 << 1000;
    QTest::newRow("negative lines clamp") << -4 << 1.0 << 1 << 1000;
    QTest::newRow("no speed clamps") << 10 << 0.0 << 10 << 10000;
}

void TestKitWidgets::spinnerRules()
{
    QFETCH(int, lines);
    QFETCH(double, turns);
    QFETCH(int, expectedLines);
    QFETCH(int, interval);
    QWidget parent;
    parent.resize(200, 100);
    WaitingSpinnerWidget spinner(&parent);
    QCOMPARE(spinner.size(), QSize(40, 40));
    spinner.setLineCount(lines);
    spinner.setTurnsPerSecond(turns);
    QCOMPARE(spinner.getLineCount(), expectedLines);
    QCOMPARE(spinner.interval(), interval);
    spinner.setRingRadius(20);
    spinner.setBarLength(5);
    QCOMPARE(spinner.size(), QSize(50, 50));
    // The same two lengths under the names the screens use.
    spinner.setRadiusA(10);
    spinner.setRadiusB(10);
    QCOMPARE(spinner.size(), QSize(40, 40));
    spinner.setRadiusA(20);
    spinner.setRadiusB(5);
    QCOMPARE(spinner.size(), QSize(50, 50));
    parent.show();
    spinner.start();
    QCOMPARE(spinner.pos(), QPoint(75, 25));
    // A spinner of any configuration paints without dividing by zero.
    QVERIFY(!spinner.grab().isNull());
}

void TestKitWidgets::spinnerTrail()
{
    WaitingSpinnerWidget spinner;
    spinner.setLineColor(QColor(0, 0, 0, 255));
    spinner.setLineCount(12);
    spinner.setTrailFade(70);
    spinner.setMinTrailOpacity(10);
    QCOMPARE(spinner.barColor(0).alphaF(), 1.0);
    // Threshold ceil(11 * 0.7) = 8: eight fading bars in equal steps.
    const double step = (1.0 - 0.1) / 9;
    for (int d = 1; d <= 8; ++d)
        QVERIFY(qAbs(spinner.barColor(d).alphaF() - (1.0 - step * d)) < 0.01);
    for (int d = 9; d <= 11; ++d)
        QVERIFY(qAbs(spinner.barColor(d).alphaF() - 0.1) < 0.01);
    spinner.setCornerRoundness(250);
    spinner.setCornerRoundness(-3);
}

void TestKitWidgets::spinnerStartStop()
{
    QWidget parent;
    WaitingSpinnerWidget spinner(&parent, true, true);
    parent.show();
    spinner.stop();
    QVERIFY(parent.isEnabled());
    QVERIFY(spinner.isHidden());

    spinner.start();
    QVERIFY(spinner.isSpinning());
    QVERIFY(!parent.isEnabled());
    QVERIFY(spinner.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(spinner.getLeadLine() >= 2, 10000);
    spinner.setLineCount(8);
    QCOMPARE(spinner.getLeadLine(), 0);
    QCOMPARE(spinner.interval(), static_cast<int>(1000 / (8 * spinner.getTurnsPerSecond())));
    QVERIFY(!isBlank(&spinner));
    spinner.stop();
    QVERIFY(parent.isEnabled());
    QVERIFY(spinner.isHidden());
    QCOMPARE(spinner.getLeadLine(), 0);
}

void TestKitWidgets::unreadBadge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << false << "0";
    QTest::newRow("negative shows none") << -7 << false << "0";
    QTest::newRow("one") << 1 << true << "1";
    QTest::newRow("99") << 99 << true << "99";
    QTest::newRow("100") << 100 << true << "99+";
}

void TestKitWidgets::unreadBadge()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    IconButtonUnreadCount button(QSize(40, 40), ":/Images/ic_chat.png");
    button.show();
    button.setUnreadCount(5);
    button.setUnreadCount(count);
    QCOMPARE(button.badgeLabel()->isVisible(), shown);
    QCOMPARE(button.badgeLabel()->text(), text);
    QCOMPARE(button.getUnreadCount(), qMax(count, 0));
    if (shown) {
        QVERIFY(button.rect().contains(button.badgeLabel()->geometry()));
        if (count < 10)
            QCOMPARE(button.badgeLabel()->pos(), QPoint(20, 2));
    }
}

namespace {
// Counts the timer events that reach a widget or the objects within it (a
// field's caret blinking), watching the application.
class TimerCounter : public QObject
{
public:
    explicit TimerCounter(QWidget* widget) : widget(widget) { qApp->installEventFilter(this); }
    int ticks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && (watched == widget || watched->parent() == widget))
            ++ticks;
        return false;
    }

private:
    QWidget* widget;
};
} // namespace

// The caret of the field with the keyboard stops blinking once nobody has
// typed, clicked or moved the focus for a while, shown all the time; a key,
// a click or Tab to another field makes it blink again, and it rests again
// after the same while. Gone, the rest gives the blinking back.
void TestKitWidgets::caretRestsUntilTheNextUse()
{
    QStyleHints* hints = QGuiApplication::styleHints();
    const int platformFlash = hints->cursorFlashTime();
    hints->setCursorFlashTime(200);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* text = new QTextEdit;
    layout->addWidget(field);
    layout->addWidget(text);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::OtherFocusReason);
    TimerCounter blinks(field);
    QTRY_VERIFY(blinks.ticks > 1);

    auto* rest = new CaretRest;
    rest->setRestAfter(300);
    QTRY_VERIFY(rest->resting());
    QCOMPARE(hints->cursorFlashTime(), 0);
    blinks.ticks = 0;
    QTest::qWait(400); // four periods of blinking
    QCOMPARE(blinks.ticks, 0);

    QTest::keyClick(field, Qt::Key_A);
    QVERIFY(!rest->resting());
    QCOMPARE(hints->cursorFlashTime(), 200);
    QTRY_VERIFY(blinks.ticks > 1);
    QTRY_VERIFY(rest->resting());

    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), text);
    QVERIFY(!rest->resting());
    QTRY_VERIFY(rest->resting());
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(!rest->resting());
    QTRY_VERIFY(rest->resting());

    delete rest;
    QCOMPARE(hints->cursorFlashTime(), 200);
    hints->setCursorFlashTime(platformFlash);
}

QTEST_MAIN(TestKitWidgets)
#include "tst_kitwidgets.moc"
