#pragma once
// How many members or elements each object and array of a long text holds, counted in one pass
// before its value tree is built, so that every list is allocated once at its final size. Grown
// by doubling, a list of many members is moved again and again, and its last allocation, up to
// twice the size needed, is fresh memory from the system on every read.

#include <cstdint>
#include <string_view>
#include <vector>

namespace hub::records {

class ContainerSizes {
  public:
    // Nothing is counted for a short text, nor for one that does not read: its lists then grow
    // as they go, and the reader reports the fault where it meets it.
    static ContainerSizes of(std::string_view text);

    // The size of the next object or array to open, in the order they open; 0 when not known.
    // For an object it counts every key, a repeated one included.
    std::size_t next();

  private:
    std::vector<std::uint32_t> sizes_;
    std::size_t taken_ = 0;
};

}  // namespace hub::records
