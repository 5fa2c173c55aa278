/*
 * Every guard locks the same function-local mutex, created on first call.
 */
#include "preferences/preferences_lock.hpp"

namespace hub::preferences {

PreferencesLock lock_preferences() {
    static std::mutex files;
    return PreferencesLock(files);
}

}  // namespace hub::preferences
