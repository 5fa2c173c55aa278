#pragma once
// The page's event listeners: which page callback hears which event. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hub::platform {

struct EventListener {
    std::string event;
    std::uint64_t id;       // the listener id the page unlistens with
    std::uint64_t handler;  // the page's callback id (transformCallback)
};

class EventListeners {
  public:
    std::uint64_t listen(std::string event, std::uint64_t handler);
    void unlisten(std::string_view event, std::uint64_t id);
    std::vector<EventListener> listening_to(std::string_view event) const;
    // A new page load forgets every callback of the old one.
    void clear();

  private:
    std::vector<EventListener> listeners_;
    std::uint64_t next_id_ = 1;
};

}  // namespace hub::platform
