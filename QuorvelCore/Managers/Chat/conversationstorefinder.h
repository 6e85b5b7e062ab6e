#ifndef CONVERSATIONSTOREFINDER_H
#define CONVERSATIONSTOREFINDER_H

#include "foundation/quorvelcore_export.h"

#include <QStringList>

// Finds the conversations whose stores are on disk, from the stores
// themselves: each holds its messages with their conversation's id. For
// rebuilding a chat list whose own store lost its record of them.
class QUORVELCORE_EXPORT ConversationStoreFinder
{
public:
    // The ids of the conversations with a store of their own (under the
    // current name) in the data folder, in no particular order.
    static QStringList find();
};

#endif // CONVERSATIONSTOREFINDER_H
