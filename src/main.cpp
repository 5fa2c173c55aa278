/*
 * Runs the app on the arguments after the program name and the embedded assets.
 */
#include <vector>

#include "app/run.hpp"
#include "platform/assets/embedded_assets.hpp"

int main(int argc, char** argv) {
    return hub::app::run(std::vector<std::string>(argv + 1, argv + argc),
                         hub::platform::assets::embedded_assets());
}
