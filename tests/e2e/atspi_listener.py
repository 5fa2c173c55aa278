#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does and prints, one JSON line each, every
# event that could tell a user something new: {"type": ..., "texts": [...]}, the texts the event
# carries (inserted text, an inserted element's name and text, an announcement, a new name). The
# first line, {"type": "listening", "texts": []}, comes once the listener is registered. libatspi delivers
# events only while this process's own main loop runs, hence a process of its own.
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

EVENTS = (
    "object:text-changed:insert",
    "object:children-changed:add",
    "object:announcement",
    "object:property-change:accessible-name",
)


def own_texts(accessible):
    """An element's name and text; nothing of what has gone meanwhile."""
    texts = []
    try:
        texts.append(accessible.get_name())
        texts.append(Atspi.Text.get_text(accessible, 0, -1))
    except Exception:  # the element left the page before it could be asked
        pass
    return [text for text in texts if text]


def carried(event):
    data = event.any_data
    if isinstance(data, Atspi.Accessible):
        return own_texts(data)
    if isinstance(data, str) and data:
        return [data]
    if event.type == "object:property-change:accessible-name":
        return own_texts(event.source)[:1]
    return []


def on_event(event):
    texts = carried(event)
    if texts:
        print(json.dumps({"type": event.type, "texts": texts}), flush=True)


listener = Atspi.EventListener.new(on_event)
for name in EVENTS:
    listener.register(name)
print(json.dumps({"type": "listening", "texts": []}), flush=True)
sys.exit(Atspi.event_main())
