#pragma once
// A GLib error as the platform layer's error value.

#include <glib.h>

#include "platform/platform_error.hpp"

namespace hub::platform::desktop {

// Takes ownership of `error` and frees it.
inline PlatformError take_error(GError* error) {
    PlatformError out{error ? error->message : "unknown error"};
    if (error) g_error_free(error);
    return out;
}

}  // namespace hub::platform::desktop
