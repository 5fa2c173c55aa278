#pragma once
// One process-wide lock over every read-modify-save of settings.json and every write of
// locations.json. Both files go through a temporary name that carries only the process id, so two
// writers at once would write into the same temporary file.

#include <mutex>

namespace hub::preferences {

using PreferencesLock = std::unique_lock<std::mutex>;

PreferencesLock lock_preferences();

}  // namespace hub::preferences
