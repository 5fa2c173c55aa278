/*
 * Keeps listeners in a vector in the order they were added, each with an id from a counter that
 * starts at 1 and that clear does not reset.
 */
#include "platform/webview/event_listeners.hpp"

#include <algorithm>

namespace hub::platform {

std::uint64_t EventListeners::listen(std::string event, std::uint64_t handler) {
    auto id = next_id_++;
    listeners_.push_back({std::move(event), id, handler});
    return id;
}

void EventListeners::unlisten(std::string_view event, std::uint64_t id) {
    // A listener goes only when both its id and its event match; a pair that matches nothing is
    // ignored.
    std::erase_if(listeners_,
                  [&](const EventListener& l) { return l.id == id && l.event == event; });
}

// Returns copies, so the result stays valid if the listeners change during delivery.
std::vector<EventListener> EventListeners::listening_to(std::string_view event) const {
    std::vector<EventListener> out;
    std::copy_if(listeners_.begin(), listeners_.end(), std::back_inserter(out),
                 [&](const EventListener& l) { return l.event == event; });
    return out;
}

void EventListeners::clear() { listeners_.clear(); }

}  // namespace hub::platform
