#include "grouproomrecorder.h"

#include "grouproomkeeper.h"

#include <QDomElement>

bool GroupRoomRecorder::handleStanza(const QDomElement& element)
{
    // A copy of a one-to-one message is the keeper's alone.
    if (element.tagName() == QLatin1String("message") && keeper->recordChatCopy(element))
        return true;
    if (element.tagName() == QLatin1String("message") && !keeper->recordArchivedMessage(element))
        keeper->recordRoomMessage(element);
    // The room manager still sees it.
    return false;
}
