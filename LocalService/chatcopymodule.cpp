#include "chatcopymodule.h"

QString ChatCopyModule::text()
{
    return QStringLiteral(R"lua(
local st = require "util.stanza";
local jid = require "util.jid";
local user_exists = require "core.usermanager".user_exists;
local recorder = module:get_option_string("quorvel_chat_recorder");
local left_out = module:get_option_set("quorvel_chat_not_copied", {});
-- The largest message the recorder reads whole once wrapped: a larger one
-- would be skipped by it, never said stored, and given again at each of its
-- sessions for ever. Its receiver cannot read it either.
local copy_bytes = module:get_option_number("quorvel_chat_copy_bytes", nil);
local host = module.host;
local xmlns_copies = "urn:quorvel:chat-copies";
-- One record per copy not yet stored by the recorder, under its key; the
-- next key's number in a record of its own.
local kept = module:open_store("quorvel_chatcopies");
local numbers = module:open_store("quorvel_chatcopynumber");
local next_number = (numbers:get("next") or {}).n or 1;
-- Past every copy still kept, whatever the record of the next number says.
for key in kept:users() do
	local number = tonumber(key);
	if number and number >= next_number then next_number = number + 1; end
end

local function key_of(number)
	return string.format("%016d", number);
end

local function is_recorder(session)
	return recorder ~= nil and session.username == recorder and session.host == host;
end

-- The recorder's sessions that asked for the copies.
local function receivers()
	local user = recorder and prosody.hosts[host].sessions[recorder];
	local found = {};
	if user then
		for _, session in pairs(user.sessions) do
			if session.quorvel_copies then found[#found + 1] = session; end
		end
	end
	return found;
end

local function too_large(message)
	return copy_bytes ~= nil and #tostring(message) > copy_bytes;
end

local function send_copy(session, key, message)
	session.send(st.message({ from = host, to = session.full_jid, type = "normal", id = key })
		:tag("forwarded", { xmlns = "urn:xmpp:forward:0" }):add_child(st.clone(message)):up());
end

local function copy(event)
	local stanza = event.stanza;
	if not recorder or stanza.attr.type ~= "chat" or not stanza:get_child("body") then return; end
	local from_user, from_host = jid.split(stanza.attr.from);
	local to_user, to_host = jid.split(stanza.attr.to);
	if not from_user or not to_user or from_host ~= host or to_host ~= host then return; end
	if from_user == to_user or from_user == recorder or to_user == recorder
		or left_out:contains(from_user) or left_out:contains(to_user) then return; end
	-- Only what is delivered is history: not a message to no account.
	if not user_exists(to_user, to_host) then return; end
	local message = st.clone(stanza);
	if too_large(message) then
		module:log("warn", "a one-to-one message of %s is too large to keep (%d bytes)",
			from_user, #tostring(message));
		return;
	end
	local key = key_of(next_number);
	next_number = next_number + 1;
	local ok, err = numbers:set("next", { n = next_number });
	if ok then ok, err = kept:set(key, { stanza = st.preserialize(message) }); end
	if not ok then
		module:log("error", "one-to-one copy %s not kept: %s", key, tostring(err));
	end
	for _, session in ipairs(receivers()) do send_copy(session, key, message); end
end

-- After the receiver's block list had its say (a blocked message is refused
-- there and goes nowhere), before the message is delivered or kept offline.
module:hook("message/bare", copy, 100);
module:hook("message/full", copy, 100);

module:hook("iq-set/host/" .. xmlns_copies .. ":copies", function(event)
	local origin, stanza = event.origin, event.stanza;
	if not is_recorder(origin) then
		origin.send(st.error_reply(stanza, "auth", "forbidden"));
		return true;
	end
	origin.quorvel_copies = true;
	local keys = {};
	for key in kept:users() do keys[#keys + 1] = key; end
	table.sort(keys);
	for _, key in ipairs(keys) do
		local record = kept:get(key);
		local message = record and record.stanza and st.deserialize(record.stanza);
		if message and too_large(message) then
			module:log("warn", "one-to-one copy %s is too large to give: forgotten", key);
			kept:set(key, nil);
		elseif message then
			send_copy(origin, key, message);
		end
	end
	origin.send(st.reply(stanza));
	return true;
end);

module:hook("iq-set/host/" .. xmlns_copies .. ":stored", function(event)
	local origin, stanza = event.origin, event.stanza;
	local key = stanza.tags[1].attr.key;
	if not is_recorder(origin) or type(key) ~= "string" or not key:match("^%d+$") then
		origin.send(st.error_reply(stanza, "auth", "forbidden"));
		return true;
	end
	local ok, err = kept:set(key, nil);
	if not ok then module:log("error", "one-to-one copy %s not forgotten: %s", key, tostring(err)); end
	origin.send(st.reply(stanza));
	return true;
end);
)lua");
}
