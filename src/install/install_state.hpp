#pragma once
// What is installed for one product: its record as far as its files are still on disk, copies of
// its plug-ins in the machine-wide folder, and for Velmar the complete factory library.

#include <string_view>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/state_records.hpp"

namespace hub::install {

Result<records::InstallState> product_install_state(platform::AppServices& app,
                                                    std::string_view slug);

}  // namespace hub::install
