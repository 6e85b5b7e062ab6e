#include "chat/content/emojibutton.h"

#include "foundation/emojimanager.h"
#include "widgets/accessiblebutton.h"
#include "widgets/keyboardreach.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>

#include <limits>

namespace {
const char* const kIdle = "QLabel{border-radius: 2px; background-color: transparent;}";
const char* const kHover = "QLabel{border-radius: 2px; background-color: rgba(128,128,128,40%);}";
} // namespace

EmojiButton::EmojiButton(const QString& code, QWidget* parent) : EmojiButton(parent)
{
    setEmoji(smallPath(code));
}

EmojiButton::EmojiButton(QWidget* parent) : QLabel(parent)
{
    AccessibleButton::mark(this);
    KeyboardReach::enable(this);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QLatin1String(kIdle));
    setFixedSize(kInset, kInset);
}

QString EmojiButton::smallPath(const QString& code)
{
    return QStringLiteral(":/emojis/png/") + code + QStringLiteral(".png");
}

QString EmojiButton::largePath(const QString& small)
{
    QString large = small;
    return large.replace(QStringLiteral("/png/"), QStringLiteral("/png_large/"), Qt::CaseSensitive);
}

void EmojiButton::setEmoji(const QString& newPath)
{
    if (newPath == path)
        return;
    path = newPath;
    setAccessibleName(
        EmojiManager::replaceEmojiTags(QStringLiteral("<img src=\"%1\"/>").arg(path)));
    const QPixmap picture(largePath(path));
    setPixmap(picture);
    setFixedSize(picture.size() + QSize(kInset, kInset));
}

void EmojiButton::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    setStyleSheet(QLatin1String(kHover));
}

void EmojiButton::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    setStyleSheet(QLatin1String(kIdle));
}

void EmojiButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press();
}

void EmojiButton::press()
{
    emit clicked(path);
}

void EmojiButton::keyPressEvent(QKeyEvent* event)
{
    if (KeyboardReach::presses(event)) {
        press();
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (EmojiButton* next = neighbour(event->key())) {
            next->setFocus(Qt::OtherFocusReason);
            // In view, wherever the picker's pages are scrolled.
            for (QWidget* w = next->parentWidget(); w; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(next, 0, 0);
                    break;
                }
            }
            return;
        }
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // At the picker's edge: nothing moves, and nothing is typed.
            return;
        default:
            break;
        }
    }
    // Any other key goes on to the picker, which hands it to the message field.
    QLabel::keyPressEvent(event);
}

EmojiButton* EmojiButton::neighbour(int key) const
{
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    if (!across && key != Qt::Key_Up && key != Qt::Key_Down)
        return nullptr;
    QWidget* picker = window();
    const QPoint here = mapTo(picker, rect().center());
    EmojiButton* best = nullptr;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (EmojiButton* other : picker->findChildren<EmojiButton*>()) {
        if (other == this || other->isHidden() || other->path.isEmpty() ||
            !other->isVisibleTo(picker))
            continue;
        const QPoint there = other->mapTo(picker, other->rect().center());
        const int dx = there.x() - here.x();
        const int dy = there.y() - here.y();
        int along = 0;
        int aside = 0;
        if (across) {
            // The same row only.
            if (qAbs(dy) > height() / 2)
                continue;
            along = key == Qt::Key_Left ? -dx : dx;
            aside = dy;
        } else {
            along = key == Qt::Key_Up ? -dy : dy;
            aside = dx;
        }
        if (along <= 0)
            continue;
        const qint64 distance = qint64(along) * along + 4 * qint64(aside) * aside;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = other;
        }
    }
    return best;
}

void EmojiButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    KeyboardReach::paintRing(this);
}
