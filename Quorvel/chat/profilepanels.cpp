#include "chat/profilepanels.h"

#include <QWidget>

namespace {
ProfilePanels::Maker& installedMaker()
{
    static ProfilePanels::Maker maker;
    return maker;
}
} // namespace

ProfilePanels* ProfilePanels::make(QWidget* window)
{
    if (installedMaker())
        return installedMaker()(window);
    return new ProfilePanels(window);
}

void ProfilePanels::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}

ProfilePanels::ProfilePanels(QWidget* window) : QObject(window) {}
