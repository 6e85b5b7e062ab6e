#ifndef KEYBOARDREACH_H
#define KEYBOARDREACH_H

class QEvent;
class QKeyEvent;
class QLabel;
class QPainter;
class QRect;
class QWidget;

// Keyboard use of the kit's clickable labels (FlatButton, IconButton,
// CheckBox): one made reachable takes the focus by Tab, shows a ring while it
// has it, and is pressed with Space, Return or Enter.
class KeyboardReach
{
public:
    static void enable(QWidget* widget);
    // The links of a rich-text label: Tab lands on each, Enter or Space
    // opens it, and a screen reader reads and presses it as a link.
    static void enableLinks(QLabel* label);
    // Space, Return or the keypad's Enter, without Shift, Ctrl or Alt.
    static bool presses(const QKeyEvent* event);
    // Up, Down, Home or End on a row that takes the focus itself (a tile of
    // a directory): the focus goes to the row above or below it, or to the
    // first or last, among its shown siblings that Tab reaches, top to
    // bottom, and a scroll area holding them shows it. False for any other
    // key.
    static bool stepRow(QWidget* row, const QKeyEvent* event);
    // A press of Escape alone: what closes a bar, a popup or a panel.
    static bool escapes(const QEvent* event);
    // Draws the ring over widget, around its whole face or around part, while
    // it has the focus; call last in its paintEvent.
    static void paintRing(QWidget* widget);
    static void paintRing(QWidget* widget, const QRect& part);
    // The same ring over part of widget, whatever has the focus (FocusRing).
    static void drawRing(QWidget* widget, const QRect& part);
    // The same with a painter already open on the widget.
    static void drawRing(QPainter* painter, const QRect& part);
};

#endif // KEYBOARDREACH_H
