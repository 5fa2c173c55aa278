#pragma once
// UTF-8 checks and encoding shared by the reader and by callers that must refuse lossy text.

#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

bool is_valid_utf8(std::string_view bytes);
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace hub
