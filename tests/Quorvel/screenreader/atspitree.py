#!/usr/bin/python3
"""Reads a program's accessibility tree over AT-SPI, as a screen reader does.

Usage: atspitree.py PID [MAX_NODES]

Writes one JSON object a line for every node that is showing, depth first:
its path of child indexes from the application, role, name, states and where
it is on the screen (x, y, w, h). Hidden nodes are left out with what is under
them. Ends with a line {"end": count}; exits 2 when the program is not on the
accessibility bus, 3 when the tree is larger than MAX_NODES (default 20000).
"""
import json
import sys

import pyatspi


def node_line(acc, path):
    states = acc.getState()
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        extents = [0, 0, 0, 0]
    return {
        "path": "/".join(str(i) for i in path),
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "x": extents[0], "y": extents[1], "w": extents[2], "h": extents[3],
    }


def main():
    pid = int(sys.argv[1])
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    for candidate in desktop:
        if candidate is not None and candidate.get_process_id() == pid:
            app = candidate
    if app is None:
        print(json.dumps({"error": "no application with pid %d on the bus" % pid}))
        return 2
    count = 0
    stack = [(app, [])]
    while stack:
        acc, path = stack.pop()
        if acc is None:
            continue
        states = acc.getState()
        if path and not states.contains(pyatspi.STATE_SHOWING):
            continue
        print(json.dumps(node_line(acc, path), ensure_ascii=False))
        count += 1
        if count > limit:
            print(json.dumps({"error": "more than %d nodes" % limit}))
            return 3
        children = [(acc.getChildAtIndex(i), path + [i]) for i in range(acc.childCount)]
        stack.extend(reversed(children))
    print(json.dumps({"end": count}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
