#ifndef ANNOUNCER_H
#define ANNOUNCER_H

#include <QString>

class QWidget;

// What a screen reader is to hear as it happens: a message come in, a notice
// shown, the connection lost, a form's refusal. A widget marked as an alert
// reads as one (named by its accessible name or, failing that, by the texts
// of its labels) and is told each time it shows or its words change; a text
// with no widget of its own is told on a line of the window, an alert too.
class Announcer
{
public:
    // The widget reads as an alert from now on. Call before a screen reader
    // first asks for it (when it is made).
    static void markAlert(QWidget* widget);
    // Tells the alert's words again (they changed while it is shown); does
    // nothing while it is hidden, since showing tells them anyway.
    static void tell(QWidget* alert);
    // Tells text on the announcement line of from's window.
    static void announce(QWidget* from, const QString& text);
    // The last text told on the window's line; empty when none.
    static QString lastAnnounced(const QWidget* window);
};

#endif // ANNOUNCER_H
