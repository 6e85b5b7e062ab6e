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
// edit where they apply to the message, and copying the selected text or
// the whole text. The menu and its actions are the bubble's children.
class BubbleMenu : public QObject
{
    Q_OBJECT
public:
    explicit BubbleMenu(QWidget* bubble);

    // The actions for message as it is now, with text selected in its body
    // or not.
    QList<QAction*> prepare(const Message& message, bool selection);
    void popup(const QPoint& globalPos);

signals:
    void replyWanted();
    void editWanted();
    void copySelectionWanted();
    void copyTextWanted();

private:
    QMenu* menu;
    QAction* replyAction;
    QAction* editAction;
    QAction* copySelectionAction;
    QAction* copyTextAction;
};

#endif // BUBBLEMENU_H
