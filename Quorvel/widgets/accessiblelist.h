#ifndef ACCESSIBLELIST_H
#define ACCESSIBLELIST_H

class QWidget;

// How a screen reader sees the lists the arrows walk (a chat list, a
// conversation's board, a picker's contacts) and their rows: a list, named
// by its accessible name, and list items (the chat list's, the contact
// list's and a member list's rows, a conversation's bubbles), each named by
// its own accessible name or, for a row that says itself, by what its
// invokable spokenText() gives. The row the arrows mark is focusable and,
// while its list has the keyboard, focused.
class AccessibleList
{
public:
    // The widget reads as a list from now on.
    static void markList(QWidget* list);
    // Installs the factory once; call before a row is first asked for.
    static void install();
    // The row is (or no longer is) the one the arrows mark in its list.
    static void setMarked(QWidget* row, bool marked);
    // Tells a screen reader that the marked row has the focus now.
    static void tellFocused(QWidget* row);
};

#endif // ACCESSIBLELIST_H
