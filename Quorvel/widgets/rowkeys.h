#ifndef ROWKEYS_H
#define ROWKEYS_H

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractScrollArea;
class QLayout;
class QScrollArea;
class QWidget;

// Keyboard use of a list of rows in a scroll area (a chat list, a directory,
// a conversation's bubbles). While the list has the focus, Up and Down move
// the marked row, Home and End go to the ends, Page Up and Page Down a
// screenful; Return, Enter or Space open the marked row, and the Menu key or
// Shift+F10 open its menu. The marked row shows a ring while the list has the
// focus, is scrolled into view, and is told to a screen reader as focused.
// The list says what its rows are; rows may come and go between keys.
// Tab from the list goes through the controls of the marked row only and
// then leaves the list; Tab from outside never stops on a control of a row
// on the way (in a list that is a CustomScrollArea).
class RowKeys : public QObject
{
    Q_OBJECT
public:
    struct Rows
    {
        // The rows shown, top first; at() makes and places a row if need be.
        std::function<int()> count;
        std::function<QWidget*(int)> at;
        // Optional: the place of a row among them, -1 if not shown (without
        // it, at() is asked for each place in turn).
        std::function<int(QWidget*)> indexOf;
        std::function<void(QWidget*)> open;
        // Optional: the row's menu, and where the marking starts (0 if none).
        std::function<void(QWidget*)> menu;
        std::function<int()> start;
        // Optional: the part of a row the ring goes round (all of it if none).
        std::function<QRect(QWidget*)> face;
        // Optional, for a list that shows only part of its rows: End takes
        // the list to its last row itself (true), or marks the last row
        // shown (false).
        std::function<bool()> toEnd;
        // Optional: Up, Page Up or Home left the first row marked (the list
        // may have more before it); held: by a key held down (its repeats).
        std::function<void(bool held)> atFirst;
    };

    // The rows of a list laid out top down: the shown widgets of the layout
    // that inherit rowClass, in layout order; prepare (if any) runs first,
    // for a list whose rows are still to be put in order or made.
    static Rows layoutRows(QLayout* layout, const char* rowClass,
                           std::function<void()> prepare = {});

    RowKeys(QScrollArea* list, Rows rows);
    ~RowKeys() override;

    // A part of the list that is none of its rows (what an empty list says
    // instead, with its buttons): Tab stops on its controls as on any
    // other, after the list itself.
    static void setApart(QWidget* part);

    // The marked row's place, -1 when none is marked.
    int current() const;
    QWidget* currentRow() const { return marked; }
    // Marks the row at index (kept within the list) and shows it.
    void mark(int index);
    // Opens the first row, if there is one (Return in a search field).
    bool openFirst();
    // The list takes the keyboard, and the row find() gives is marked as
    // soon as it is listed (a row the person has just made elsewhere),
    // unless the keyboard has left the list by then.
    void markWhenListed(std::function<QWidget*()> find);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMark();
    // Tells the list its first row is marked by a key up (Rows::atFirst).
    void reachedFirst(bool held);
    QRect faceOf(QWidget* row) const;
    // Rows in one page of the view.
    int pageRows() const;
    // Tab or Shift+Tab from the list or from within it; false to leave it
    // to the focus chain.
    bool tabFrom(bool next);
    // The first widget along the focus chain outside the list.
    QWidget* pastList(bool next) const;
    bool within(const QWidget* widget) const;
    // The keyboard arriving by Tab on a control of a row from outside.
    void focusMoved(QWidget* old, QWidget* now);
    // Marks the row markWhenListed waits for, once it is there.
    void markAwaited();

    QScrollArea* list;
    Rows rows;
    QPointer<QWidget> marked;
    QPointer<QWidget> ring;
    // Whether the keyboard, not the mouse, last brought the focus here.
    bool keyed = false;
    std::function<QWidget*()> awaited;
};

#endif // ROWKEYS_H
