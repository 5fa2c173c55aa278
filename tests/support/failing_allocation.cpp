/*
 * Replaces the global operator new and delete so that a FailingAllocation can arm one allocation
 * size. allocate disarms that size with an atomic compare-exchange, so across all threads only one
 * matching request fails, and it records that the failure happened.
 */
#include "support/failing_allocation.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: nothing armed.
std::atomic<std::size_t> armed_bytes{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t bytes) {
    std::size_t armed = bytes;
    // Only a request of exactly the armed size swaps armed_bytes to 0, and zero-byte requests are
    // never matched. With 24 armed, a request for 16 bytes passes and the first request for 24
    // bytes throws.
    if (bytes != 0 && armed_bytes.compare_exchange_strong(armed, 0)) {
        failed = true;
        throw std::bad_alloc();
    }
    // A zero-byte request is given 1 byte, so that malloc still returns a usable pointer.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace hub::testing {

FailingAllocation::FailingAllocation(std::size_t bytes) {
    failed = false;
    armed_bytes = bytes;
}

FailingAllocation::~FailingAllocation() { armed_bytes = 0; }

bool FailingAllocation::happened() const { return failed; }

}  // namespace hub::testing
