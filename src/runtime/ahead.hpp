#pragma once
// Work started on a thread of its own so that the caller goes on at once. When no thread can be
// had, the work runs on the thread that first waits for it instead.

#include <future>
#include <system_error>
#include <type_traits>

namespace hub::runtime {

template <class Work>
std::shared_future<std::invoke_result_t<Work>> start_ahead(Work work) {
    try {
        return std::async(std::launch::async, work).share();
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work)).share();
    }
}

}  // namespace hub::runtime
