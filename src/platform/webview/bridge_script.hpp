#pragma once
// The script injected at document start that gives the page window.__HUB_IPC__ (docs/bridge.md).

#include <string_view>

namespace hub::platform {

extern const std::string_view BRIDGE_SCRIPT;

// The function body the native side runs in the page to deliver one event to one listener;
// its arguments are handler, id, event and payload (JSON text).
extern const std::string_view DELIVER_EVENT_BODY;

}  // namespace hub::platform
