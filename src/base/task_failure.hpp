#pragma once
// Work whose exception ends as its failure: "a background task failed: {what}". An exception that
// unwinds out of a thread's own function ends the whole process, and one that unwinds out of a
// lock's holder leaves the work half done with nobody told; a fault deep inside (memory exhausted
// by a hostile input, say) is answered like any other failure instead.

#include <exception>
#include <expected>
#include <type_traits>

#include "base/hub_error.hpp"

namespace hub {

// Runs `work`, which answers a `Result` or `Status`; an exception escaping it becomes that
// answer's failure.
template <class Work>
[[nodiscard]] std::invoke_result_t<Work&> failure_if_thrown(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return std::unexpected(task_failed_error(e.what()));
    } catch (...) {
        return std::unexpected(task_failed_error("unknown exception"));
    }
}

}  // namespace hub
