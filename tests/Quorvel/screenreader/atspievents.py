#!/usr/bin/python3
"""Listens to a program over AT-SPI as a screen reader does.

Usage: atspievents.py PID

Prints {"ready": true} once listening, then one JSON object a line for each
event the program sends: what screen readers speak from (an alert or a
notification shown, a focus moved, a name changed, a state changed, text
typed or taken out of a field): the event's type, its detail, the text it
carries, and the role, name and states of its source. Stops when its
standard input closes.
"""
import json
import sys

import pyatspi
from gi.repository import GLib

EVENTS = [
    "object:state-changed:showing",
    "object:state-changed:focused",
    "object:state-changed:checked",
    "object:state-changed:selected",
    "object:property-change:accessible-name",
    "focus:",
    "object:text-changed:insert",
    "object:text-changed:delete",
]


def main():
    pid = int(sys.argv[1])

    def heard(event):
        source = event.source
        try:
            if source is None or source.get_process_id() != pid:
                return
            line = {
                "type": event.type,
                "detail": event.detail1,
                "data": event.any_data if isinstance(event.any_data, str) else "",
                "role": source.getRoleName(),
                "name": source.name or "",
                "states": sorted(pyatspi.stateToString(s)
                                 for s in source.getState().getStates()),
            }
        except Exception as error:  # the source went away meanwhile
            line = {"type": event.type, "detail": event.detail1, "gone": str(error)}
        print(json.dumps(line, ensure_ascii=False), flush=True)

    pyatspi.Registry.registerEventListener(heard, *EVENTS)

    def stdin_closed(*_):
        pyatspi.Registry.stop()
        return False

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, stdin_closed)
    GLib.idle_add(lambda: print(json.dumps({"ready": True}), flush=True) and False)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
