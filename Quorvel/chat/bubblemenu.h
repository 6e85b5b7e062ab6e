#ifndef BUBBLEMENU_H
#define BUBBLEMENU_H

#include "model/message.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QWidget;

// A bubble's context menu, made when the bubble first wants it: reply and
// edit where they apply to the message, copying the selected text or the
// whole text, and liking or unliking a post that can be liked. The menu and its actions are the
// bubble's children.
class BubbleMenu : public QObject
{
    Q_OBJECT
public:
    explicit BubbleMenu(QWidget* bubble);

    // The actions for message as it is now, with text selected in its body
    // or not, and a like button beside it or not.
    QList<QAction*> prepare(const Message& message, bool selection, bool likeable);
    // Opened by keys, the first action is already chosen.
    void popup(const QPoint& globalPos, bool byKeys = false);
    QMenu* shownMenu() const { return menu; }

signals:
    void replyWanted();
    void editWanted();
    void copySelectionWanted();
    void copyTextWanted();
    void likeWanted();

private:
    QMenu* menu;
    QAction* replyAction;
    QAction* editAction;
    QAction* copySelectionAction;
    QAction* copyTextAction;
    QAction* likeAction;
};

#endif // BUBBLEMENU_H
