#include "chat/customtextedit.h"

#include "chat/bubbletext.h"

#include "foundation/emojimanager.h"
#include "foundation/htmlmanager.h"
#include "foundation/linkgenerator.h"
#include "model/globalconstants.h"
#include "widgets/interfacescale.h"

#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <algorithm>

namespace {

// The field shows emoji as pictures, each one object mark in its document:
// a screen reader reads the characters the person typed instead, and the
// caret and selection where they are in those characters.
class AccessibleMessageInput : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleMessageInput(CustomTextEdit* input)
        : QAccessibleWidget(input, QAccessible::EditableText), told(input->typedText())
    {
    }

    // Qt tells an edit, a caret move or a selection in the document's
    // positions, each emoji an object mark: the same, told in the typed
    // characters. False for what is none of these.
    bool tell(QAccessibleEvent* event, void (*passOn)(QAccessibleEvent*))
    {
        const QString now = input()->typedText();
        const QString before = told;
        told = now;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
            const int at = toText(insert->changePosition());
            const QString added =
                now.mid(at, toText(insert->changePosition() + insert->textInserted().size()) - at);
            QAccessibleTextInsertEvent typed(widget(), at, added);
            passOn(&typed);
            return true;
        }
        case QAccessible::TextRemoved: {
            const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
            const int at = toText(remove->changePosition());
            QAccessibleTextRemoveEvent typed(
                widget(), at, removedText(before, now, at, 0, remove->textRemoved().size()));
            passOn(&typed);
            return true;
        }
        case QAccessible::TextUpdated: {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            const int at = toText(update->changePosition());
            const QString added =
                now.mid(at, toText(update->changePosition() + update->textInserted().size()) - at);
            QAccessibleTextUpdateEvent typed(
                widget(), at,
                removedText(before, now, at, added.size(), update->textRemoved().size()), added);
            passOn(&typed);
            return true;
        }
        case QAccessible::TextCaretMoved: {
            const auto* caret = static_cast<QAccessibleTextCursorEvent*>(event);
            QAccessibleTextCursorEvent typed(widget(), toText(caret->cursorPosition()));
            passOn(&typed);
            return true;
        }
        case QAccessible::TextSelectionChanged: {
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            QAccessibleTextSelectionEvent typed(widget(), toText(selection->selectionStart()),
                                                toText(selection->selectionEnd()));
            typed.setCursorPosition(toText(selection->cursorPosition()));
            passOn(&typed);
            return true;
        }
        default:
            return false;
        }
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !input()->isReadOnly();
        state.readOnly = input()->isReadOnly();
        state.multiLine = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return input()->typedText();
        return QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return input()->typedText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return input()->typedText().size(); }
    int cursorPosition() const override { return toText(input()->textCursor().position()); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = input()->textCursor();
        cursor.setPosition(toDocument(position));
        input()->setTextCursor(cursor);
    }
    int selectionCount() const override { return input()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = input()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = toText(cursor.selectionStart());
        *endOffset = toText(cursor.selectionEnd());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = input()->textCursor();
        cursor.setPosition(toDocument(startOffset));
        cursor.setPosition(toDocument(endOffset), QTextCursor::KeepAnchor);
        input()->setTextCursor(cursor);
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = input()->textCursor();
        cursor.clearSelection();
        input()->setTextCursor(cursor);
    }
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor = input()->textCursor();
        cursor.setPosition(toDocument(offset));
        const QRect rect = input()->cursorRect(cursor);
        return QRect(input()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint inside = input()->viewport()->mapFromGlobal(point);
        return toText(input()->cursorForPosition(inside).position());
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        Q_UNUSED(endIndex)
        QTextCursor cursor = input()->textCursor();
        cursor.setPosition(toDocument(startIndex));
        input()->setTextCursor(cursor);
        input()->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    CustomTextEdit* input() const { return static_cast<CustomTextEdit*>(widget()); }
    // What an edit at `at` took out of the text told before, `added`
    // characters now standing in its place; spaces as many as the document
    // lost when the text told before does not hold it (Qt tells no more).
    static QString removedText(const QString& before, const QString& now, int at, int added,
                               int documentCount)
    {
        const int count = before.size() - now.size() + added;
        if (count > 0 && before.left(at) == now.left(at) &&
            before.mid(at + count) == now.mid(at + added))
            return before.mid(at, count);
        return QString(documentCount, QLatin1Char(' '));
    }
    // Where a document position lies in the typed text, and back.
    int toText(int position) const
    {
        QVector<int> offsets;
        BubbleText::plainText(*input()->document(), &offsets);
        return offsets.value(qBound(0, position, offsets.size() - 1));
    }
    int toDocument(int offset) const
    {
        QVector<int> offsets;
        BubbleText::plainText(*input()->document(), &offsets);
        const auto at = std::lower_bound(offsets.cbegin(), offsets.cend(), offset);
        return at == offsets.cend() ? qMax(0, int(offsets.size()) - 1) : int(at - offsets.cbegin());
    }

    // The typed text as last told to a screen reader.
    QString told;
};

void tellInTypedText(QAccessibleEvent* event);

// The handler that was there before this one; none sends events on to the
// platform's own accessibility.
QAccessible::UpdateHandler nextHandler = nullptr;

void passOn(QAccessibleEvent* event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellInTypedText);
}

// Every accessibility event of the program passes here: those of a message
// field go on in its typed characters, all others as they are.
void tellInTypedText(QAccessibleEvent* event)
{
    auto* face = qobject_cast<CustomTextEdit*>(event->object())
                     ? dynamic_cast<AccessibleMessageInput*>(event->accessibleInterface())
                     : nullptr;
    if (!face || !face->tell(event, passOn))
        passOn(event);
}

QAccessibleInterface* accessibleInput(const QString& className, QObject* object)
{
    if (className == QLatin1String("CustomTextEdit") && object && object->isWidgetType())
        return new AccessibleMessageInput(static_cast<CustomTextEdit*>(object));
    return nullptr;
}

} // namespace

CustomTextEdit::CustomTextEdit(QWidget* parent) : QTextEdit(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleInput);
        nextHandler = QAccessible::installUpdateHandler(tellInTypedText);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    // Tab and Shift+Tab move on to the window's other controls: a message
    // holds no tab characters typed by a person finding the next control.
    setTabChangesFocus(true);
}

void CustomTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        // Send key 0 sends on a bare Return; any other setting swaps the two.
        const bool sendOnReturn = int(GlobalConstants::getMainSettings().getSendKey()) == 0;
        const bool shift = event->modifiers() == Qt::ShiftModifier;
        if (sendOnReturn != shift)
            emit sendMessage();
        else
            insertNewLine();
    } else {
        QTextEdit::keyPressEvent(event);
    }
    adjustHeight();
}

void CustomTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Only the text: pasted images and markup never enter a message.
    insertHtml(EmojiManager::insertEmojiTags(HtmlManager::insertBasicTags(source->text())));
    adjustHeight();
}

void CustomTextEdit::insertNewLine()
{
    insertHtml(QStringLiteral("<p><br/></p>"));
}

QString CustomTextEdit::typedText() const
{
    return BubbleText::plainText(*document());
}

QString CustomTextEdit::getMessageText() const
{
    // The same conversion a received text goes through: typed markup is
    // escaped, emoji become pictures, links are marked.
    return HtmlManager::insertHtmlTags(typedText());
}

void CustomTextEdit::adjustHeight()
{
    const int documentHeight = document()->size().toSize().height();
    const int height = qMin(documentHeight, inputMaxHeight);
    setFixedHeight(height);
    if (lastHeight == 0 || lastHeight != height)
        emit heightChanged();
    lastHeight = height;
}

void CustomTextEdit::setPlaceholderText(const QString& text)
{
    if (hint == text)
        return;
    hint = text;
    viewport()->update();
}

void CustomTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    composing = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
    viewport()->update();
}

void CustomTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (hint.isEmpty() || composing || !document()->isEmpty())
        return;
    // Placed as the empty line's text would be: the block's alignment, read
    // in the placeholder's own writing direction unless it is absolute.
    const Qt::Alignment horizontal = document()->firstBlock().blockFormat().alignment() &
                                     (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
    QPainter painter(viewport());
    painter.setPen(palette().placeholderText().color());
    painter.setLayoutDirection(hint.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const int margin = int(document()->documentMargin());
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     int(horizontal | Qt::AlignTop) | Qt::TextWordWrap, hint);
}
