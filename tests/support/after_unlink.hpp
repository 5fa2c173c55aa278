#pragma once
// A seam right after a file is removed relative to an open folder: the test binary defines the C
// library's unlinkat itself and, once armed for a name, runs the test's step just after the real
// removal of a file of that name, whoever removes it. A program killed in the middle of removing
// a folder is stopped there at exactly that step, never by timing.

#include <functional>
#include <string>

namespace hub::testing {

// Runs `then` right after the next unlinkat that removes a file (not a folder) named `name`
// (the last component, as passed), once.
void after_next_unlink_of(std::string name, std::function<void()> then);

}  // namespace hub::testing
