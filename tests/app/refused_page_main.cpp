// The application with a page whose only script the page's policy refuses.
#include <vector>

#include "app/run.hpp"
#include "platform/assets/asset_table.hpp"

namespace hub::platform::assets {
const AssetTable& refused_page_assets();
}

int main(int argc, char** argv) {
    return hub::app::run(std::vector<std::string>(argv + 1, argv + argc),
                         hub::platform::assets::refused_page_assets());
}
