#pragma once
// Collects an object's members as they are read: in first-seen order, and a repeated key keeps
// the later value in the first one's place. Finding an earlier key costs the same however many
// came before, so an object of many keys builds in linear time.

#include <cstdint>
#include <string>
#include <vector>

#include "records/json_value.hpp"

namespace hub::records {

class ObjectMembers {
  public:
    // `expected` is how many keys the object is known to hold (ContainerSizes), or 0.
    explicit ObjectMembers(std::size_t expected);

    // Where the key's value goes: the earlier member's when the key repeats, else a new member's
    // at the end. It stays valid until the next call.
    JsonValue& value_for(std::string_view key);
    // The members, once the object is closed.
    JsonObject take();

  private:
    // Most objects hold a handful of keys: these are compared directly, with no index built.
    static constexpr std::size_t SCANNED = 8;

    // A member's place in an open-addressing table: a free slot has position 0.
    struct Slot {
        std::uint32_t tag = 0;       // the high half of the key's hash
        std::uint32_t position = 0;  // one past the member's place
    };

    // Checks the last member, taken as new, against the index.
    void settle();
    JsonValue* find_scanned(std::string_view key);
    void index_all(std::size_t slots);
    Slot* slot_for(std::size_t hash, std::string_view key);

    JsonObject members_;
    std::vector<Slot> slots_;
    std::size_t expected_;
    bool pending_ = false;
    std::size_t pending_hash_ = 0;
};

}  // namespace hub::records
