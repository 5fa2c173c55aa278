#include "platform/webview/bridge_script.hpp"

namespace hub::platform {

// The message handler is captured before any page script runs, so the page cannot swap it out.
// A result arrives as its JSON text (WebKit's value conversion would lose the order of keys).
// A refusal arrives as an Error whose message is {"reject": value}; the page sees value itself.
const std::string_view BRIDGE_SCRIPT = R"JS((function () {
  "use strict";
  if (window.__HUB_IPC__) return;
  const channel = window.webkit.messageHandlers.ipc;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const callbacks = new Map();
  let nextCallback = 1;

  function unwrap(error) {
    const text = error && typeof error.message === "string" ? error.message : String(error);
    try {
      const envelope = parse(text);
      if (envelope !== null && typeof envelope === "object" &&
          Object.prototype.hasOwnProperty.call(envelope, "reject")) {
        return envelope.reject;
      }
    } catch (_) {}
    return text;
  }

  const ipc = Object.freeze({
    invoke(cmd, args) {
      let message;
      try {
        message = stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(String(error));
      }
      return post(message).then(
        (text) => parse(text),
        (error) => { throw unwrap(error); });
    },
    transformCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    runCallback(id, value) {
      const fn = callbacks.get(id);
      if (fn) fn(value);
    },
  });
  Object.defineProperty(window, "__HUB_IPC__", { value: ipc, writable: false, configurable: false });
})();
)JS";

const std::string_view DELIVER_EVENT_BODY =
    "window.__HUB_IPC__.runCallback(handler, {event: event, id: id, payload: "
    "JSON.parse(payload)});";

}  // namespace hub::platform
