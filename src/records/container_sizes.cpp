#include "records/container_sizes.hpp"

#include <limits>

#include "records/json_reader.hpp"

namespace hub::records {

namespace {

// Below this a text's lists are small enough to grow as they go. A text not much longer already
// holds lists beyond the 128 KiB from which glibc maps each allocation fresh from the system
// (an array of small numbers takes twenty times its text), and grown by doubling such a list has
// its pages faulted in anew on every read.
constexpr std::size_t COUNTED_TEXT_BYTES = 4 * 1024;
// A size is only a hint: one beyond this range is left unknown.
constexpr std::uint32_t UNKNOWN = std::numeric_limits<std::uint32_t>::max();

ReadStatus count_sizes(JsonReader& r, std::vector<std::uint32_t>& sizes) {
    const auto p = r.peek_ws();
    if (p != '{' && p != '[') return r.ignore_value();
    const std::size_t at = sizes.size();
    sizes.push_back(0);
    auto one_more = [&]() -> ReadStatus {
        if (sizes[at] != UNKNOWN) ++sizes[at];
        return count_sizes(r, sizes);
    };
    if (*p == '{') return r.read_members([&](std::string_view) { return one_more(); });
    return r.read_elements(one_more);
}

}  // namespace

ContainerSizes ContainerSizes::of(std::string_view text) {
    ContainerSizes out;
    if (text.size() < COUNTED_TEXT_BYTES) return out;
    JsonReader r(text);
    if (!count_sizes(r, out.sizes_)) out.sizes_ = {};
    return out;
}

std::size_t ContainerSizes::next() {
    if (taken_ == sizes_.size()) return 0;
    const std::uint32_t size = sizes_[taken_++];
    return size == UNKNOWN ? 0 : size;
}

}  // namespace hub::records
