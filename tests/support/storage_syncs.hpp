#pragma once
// How often this process has forced a file to storage (fsync and fdatasync). Linked into a test
// binary, its own definitions of the two calls stand in front of the C library's, count each
// call and hand it on to the system unchanged.

namespace hub::testing {

int storage_syncs();

}  // namespace hub::testing
