#ifndef SCREENGATE_H
#define SCREENGATE_H

#include "Managers/command.h"

#include <QObject>
#include <QVariant>

// The one way out to the core for the main window's own screens (profile,
// add contact, create group and channel, the channel directory, the link
// preview, the settings, the contact profile) and for the open
// conversations' router: each is passed through the gate once, and all
// their commands leave through its one signal, which the main window hands
// on to the core. A new screen is one pass(), not a connect of its own.
class ScreenGate : public QObject
{
    Q_OBJECT
public:
    explicit ScreenGate(QObject* parent = nullptr);

    // Screen is any QObject with a command(Command, QVariant) signal.
    template <typename Screen> void pass(Screen* screen)
    {
        connect(screen, &Screen::command, this, &ScreenGate::command, Qt::UniqueConnection);
    }

signals:
    void command(Command command, QVariant request);
};

#endif // SCREENGATE_H
