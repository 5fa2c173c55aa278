// Spellings of a host that read differently to different parsers.
#pragma once

#include <cstdio>
#include <string>

namespace hub::download_test {

// The host with its first character written as a percent-escape ("z" as "%7A"): libcurl
// decodes it back, the link as written names another text.
inline std::string first_character_escaped(const std::string& host) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(host.at(0)));
    return escape + host.substr(1);
}

}  // namespace hub::download_test
