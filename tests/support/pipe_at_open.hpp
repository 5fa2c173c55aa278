#pragma once
// A seam at the very moment a file is opened by name: the test binary defines the C library's
// open functions itself and, once armed for a path, replaces what stands there with a pipe
// just before the real open runs, whoever opens it (this program's code or the C++ library's).
// What another program could do between a look at a name and its open happens here at exactly
// that step, never by timing.

#include <filesystem>

namespace hub::testing {

// The next open of `path` (the same text) finds a pipe there. `path` must outlive that open.
void put_pipe_at_next_open(const std::filesystem::path& path);

}  // namespace hub::testing
