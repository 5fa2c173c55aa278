#pragma once
// The life of the process: single instance, application context, window, setup hook, commands.

#include <string>
#include <vector>

#include "platform/assets/asset_table.hpp"

namespace hub::app {

// Runs the application until window "main" is closed; returns the process exit code
// (0 on a normal close or a hand-over to the running instance, 101 on a fatal start-up failure).
int run(std::vector<std::string> args, const platform::AssetTable& front_end);

}  // namespace hub::app
