#pragma once
// Memory running out at one chosen allocation. Linked into a test binary, its own definitions of
// the global operator new and delete stand in front of the C++ library's: while a
// FailingAllocation is alive, the first allocation of exactly its size, on any thread, throws
// std::bad_alloc; every other allocation goes to malloc as usual.

#include <cstddef>

namespace hub::testing {

class FailingAllocation {
  public:
    explicit FailingAllocation(std::size_t bytes);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether that allocation was made, and failed.
    bool happened() const;
};

}  // namespace hub::testing
