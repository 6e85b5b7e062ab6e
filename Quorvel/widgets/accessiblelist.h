#ifndef ACCESSIBLELIST_H
#define ACCESSIBLELIST_H

class QWidget;

// How a screen reader sees the lists the arrows walk (a chat list, a
// conversation's board, a picker's contacts) and their rows: a list, named
// by its accessible name, and list items (the chat list's, the contact
// list's and a member list's rows), each named by its own.
class AccessibleList
{
public:
    // The widget reads as a list from now on.
    static void markList(QWidget* list);
    // Installs the factory once; call before a row is first asked for.
    static void install();
};

#endif // ACCESSIBLELIST_H
