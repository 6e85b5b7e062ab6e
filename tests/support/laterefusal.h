#ifndef LATEREFUSAL_H
#define LATEREFUSAL_H

#include "prosodyserver.h"

#include <QFile>
#include <QString>

// A chat server module that refuses messages by their text, as a room or a
// recipient's server elsewhere would: one reading kRefusedLater is taken
// (the server counts it) and refused a second later; one reading
// kRefusedAtOnce is refused before it is counted. Any kind of message, to a
// room or to a person.
namespace laterefusal {

const char* const kRefusedLater = "refused after the count";
const char* const kRefusedAtOnce = "refused at once";

const char* const kModule =
    "local st = require \"util.stanza\";\n"
    "module:hook(\"pre-message/bare\", function(event)\n"
    "    local stanza = event.stanza;\n"
    "    for body in stanza:childtags(\"body\") do\n"
    "        local text = body:get_text();\n"
    "        if text == \"refused after the count\" or text == \"refused at once\" then\n"
    "            stanza.attr.from = event.origin.full_jid;\n"
    "            local reply = st.error_reply(stanza, \"cancel\", \"not-acceptable\");\n"
    "            if text == \"refused at once\" then\n"
    "                module:send(reply);\n"
    "            else\n"
    "                module:add_timer(1, function() module:send(reply); end);\n"
    "            end\n"
    "            return true;\n"
    "        end\n"
    "    end\n"
    "end, 10);\n";

// Writes the module into the folder and has the server load it at its next
// start.
inline bool install(ProsodyServer* server, const QString& folder)
{
    QFile module(folder + QStringLiteral("/mod_quorvel_laterefusal.lua"));
    if (!module.open(QIODevice::WriteOnly) || module.write(kModule) <= 0)
        return false;
    module.close();
    return server->addModule(folder, QStringLiteral("quorvel_laterefusal"), QString());
}

} // namespace laterefusal

#endif // LATEREFUSAL_H
