#include "records/object_members.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

namespace hub::records {

namespace {

std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }
std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

// Slots for this many members, at most three quarters full.
std::size_t slots_for(std::size_t members) { return std::bit_ceil(members + members / 3 + 1); }

}  // namespace

ObjectMembers::ObjectMembers(std::size_t expected) : expected_(expected) {
    members_.reserve(expected);
}

JsonValue& ObjectMembers::value_for(std::string_view key) {
    settle();
    // A slot holds a 32-bit position: beyond that (far beyond any memory today) keys are
    // compared one by one.
    if (members_.size() < SCANNED || members_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        if (JsonValue* earlier = find_scanned(key)) return *earlier;
        return members_.emplace_back(std::string(key), JsonValue{}).second;
    }
    if (slots_.empty() || (members_.size() + 1) * 4 > slots_.size() * 3)
        index_all(slots_for(std::max(expected_, members_.size() * 2)));
    // The key is taken as new and checked against the index only when the next key comes: the
    // slot it needs is fetched from memory meanwhile, while its value is read.
    pending_hash_ = hash_of(key);
    __builtin_prefetch(&slots_[pending_hash_ & (slots_.size() - 1)]);
    pending_ = true;
    return members_.emplace_back(std::string(key), JsonValue{}).second;
}

// A repeat hands its value to the earlier member and goes.
void ObjectMembers::settle() {
    if (!pending_) return;
    pending_ = false;
    Slot* slot = slot_for(pending_hash_, members_.back().first);
    if (slot->position == 0) {
        *slot = {tag_of(pending_hash_), static_cast<std::uint32_t>(members_.size())};
        return;
    }
    members_[slot->position - 1].second = std::move(members_.back().second);
    members_.pop_back();
}

JsonObject ObjectMembers::take() {
    settle();
    slots_ = {};
    // Repeated keys leave room that was counted for them.
    if (members_.capacity() / 2 > members_.size()) members_.shrink_to_fit();
    return std::move(members_);
}

JsonValue* ObjectMembers::find_scanned(std::string_view key) {
    for (auto& [name, value] : members_)
        if (name.size() == key.size() && name == key) return &value;
    return nullptr;
}

// The slot holding the key, or the free slot where it belongs.
ObjectMembers::Slot* ObjectMembers::slot_for(std::size_t hash, std::string_view key) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tag_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.position == 0) return &slot;
        if (slot.tag != tag) continue;
        const std::string& name = members_[slot.position - 1].first;
        if (name.size() == key.size() && name == key) return &slot;
    }
}

void ObjectMembers::index_all(std::size_t slots) {
    slots_.assign(slots, Slot{});
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const std::string& name = members_[i].first;
        const std::size_t hash = hash_of(name);
        *slot_for(hash, name) = {tag_of(hash), static_cast<std::uint32_t>(i + 1)};
    }
}

}  // namespace hub::records
