#ifndef ACCESSIBLESCREENS_H
#define ACCESSIBLESCREENS_H

class QWidget;

// What a screen reader reads of the program's screens: only what a person
// sees. A screen marked here (the side panel, the content beside it, a chat
// window) that lies wholly under something drawn over it (a full-window
// page, a profile panel laid over a chat, a popup's dimmed layer) reads as
// not showing, and with it all it holds. The popups that are shown (a
// bubble's menu, a picker's list) stand in the program's tree beside its
// windows, where a reader walking the tree finds them.
class AccessibleScreens
{
public:
    // Installs the program's tree and the screens' reading once; call
    // before a screen reader first asks (the main window does).
    static void install();
    // The widget is a screen that others may cover.
    static void markScreen(QWidget* screen);
    // A scrolled page the keyboard stops on (to scroll it by keys) reads as
    // a panel named by its accessible name, not as a nameless filler.
    static void markPane(QWidget* pane);
    // Whether a person sees any of the widget now.
    static bool covered(const QWidget* screen);
    // Something was laid over or taken off the screens: a screen reader is
    // told of each marked screen that came into or went out of sight.
    static void coverChanged();
};

#endif // ACCESSIBLESCREENS_H
