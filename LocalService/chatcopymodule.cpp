#include "chatcopymodule.h"

QString ChatCopyModule::text()
{
    return QStringLiteral(R"lua(
local st = require "util.stanza";
local jid = require "util.jid";
local recorder = module:get_option_string("quorvel_chat_recorder");
local left_out = module:get_option_set("quorvel_chat_not_copied", {});
local host = module.host;

local function copy(event)
	local stanza = event.stanza;
	if not recorder or stanza.attr.type ~= "chat" or not stanza:get_child("body") then return; end
	local from_user, from_host = jid.split(stanza.attr.from);
	local to_user, to_host = jid.split(stanza.attr.to);
	if not from_user or not to_user or from_host ~= host or to_host ~= host then return; end
	if from_user == to_user or from_user == recorder or to_user == recorder
		or left_out:contains(from_user) or left_out:contains(to_user) then return; end
	module:send(st.message({ from = host, to = recorder .. "@" .. host, type = "normal" })
		:tag("forwarded", { xmlns = "urn:xmpp:forward:0" }):add_child(st.clone(stanza)):up());
end

module:hook("message/bare", copy, 1000);
module:hook("message/full", copy, 1000);
)lua");
}
