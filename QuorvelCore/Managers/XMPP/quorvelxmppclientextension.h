#ifndef QUORVELXMPPCLIENTEXTENSION_H
#define QUORVELXMPPCLIENTEXTENSION_H

#include "foundation/quorvelcore_export.h"

#include <QXmppClientExtension.h>

// An empty client extension: it handles no stanza, leaving each to the
// extensions after it.
class QUORVELCORE_EXPORT QuorvelXMPPClientExtension : public QXmppClientExtension
{
    Q_OBJECT
public:
    QuorvelXMPPClientExtension() = default;

    bool handleStanza(const QDomElement&) override { return false; }
};

#endif // QUORVELXMPPCLIENTEXTENSION_H
