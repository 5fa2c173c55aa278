#pragma once
// What a later launch sends to the running instance: its working directory and arguments.

#include <optional>
#include <string>
#include <string_view>

#include "platform/single_instance/single_instance.hpp"

namespace hub::platform {

std::string encode_handover(const SecondLaunch& launch);
// Nothing when the bytes are not a hand-over.
std::optional<SecondLaunch> decode_handover(std::string_view bytes);

}  // namespace hub::platform
