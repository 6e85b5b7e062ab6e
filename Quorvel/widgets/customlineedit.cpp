#include "widgets/customlineedit.h"

#include "widgets/hintlineedit.h"
#include "widgets/stylesheetpaint.h"

#include <QKeyEvent>

CustomLineEdit::CustomLineEdit(const QString& hint, QWidget* parent)
    : QLineEdit(parent), hintText(hint)
{
    // Read out by its hint, also once the hint gives way to the text.
    setAccessibleName(hint);
    connect(this, &QLineEdit::textChanged, this, &CustomLineEdit::onTextChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this,
            &CustomLineEdit::onCursorPositionChanged);
    setEchoMode(QLineEdit::Normal);
    echoModeWhenFilled = echoMode();
    showingHint = true;
    setPlaceholderText(QString());
    setText(hintText);
    tintText();
}

bool CustomLineEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    // A field renamed and polished again (marked as wrong, or no longer) is tinted anew.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        tintText();
    return handled;
}

void CustomLineEdit::tintText()
{
    // The style sheet's colour wins over a palette's when the text is drawn,
    // so the grey goes in as the field's own sheet. A field marked as wrong
    // keeps the program sheet's colour for its hint too.
    const bool grey = showingHint && objectName() != QLatin1String("Error");
    const QString sheet =
        grey ? QStringLiteral("color: %1;").arg(HintLineEdit::hintColour().name()) : QString();
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void CustomLineEdit::showHint()
{
    setEchoMode(QLineEdit::Normal);
    setText(hintText);
    setCursorPosition(0);
}

void CustomLineEdit::onTextChanged(const QString& text)
{
    if (showingHint) {
        if (text == hintText || text.isEmpty()) {
            showHint();
            return;
        }
        showingHint = false;
        tintText();
        // Typed in front of the hint, the hint goes; a text set whole (a
        // name to edit) is kept whole, even where it holds the hint's words.
        const int at = isModified() ? text.lastIndexOf(hintText) : -1;
        const QString typed = at >= 0 && !hintText.isEmpty() ? text.left(at) : text;
        setEchoMode(echoModeWhenFilled);
        setText(typed);
        // An unchanged text raises no textChanged of its own.
        if (typed == text)
            emit stringChanged(typed);
        return;
    }
    if (text.isEmpty()) {
        showingHint = true;
        tintText();
        showHint();
        emit stringChanged(QString());
        return;
    }
    emit stringChanged(text);
}

void CustomLineEdit::onCursorPositionChanged(int, int newPos)
{
    if (showingHint && newPos != 0)
        setCursorPosition(0);
}

void CustomLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (showingHint && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CustomLineEdit::paintEvent(QPaintEvent* event)
{
    StyleSheetPaint::plain(this);
    QLineEdit::paintEvent(event);
}
