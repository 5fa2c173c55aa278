#pragma once
// The C library's own definition of a function that a test binary defines itself, to hand each
// call on to after the test's seam has had its turn.

#include <dlfcn.h>

namespace hub::testing {

template <class Function>
Function* next_definition(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace hub::testing
