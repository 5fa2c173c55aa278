#pragma once
// Tiny Windows DLL images (PE32+, or PE32) with a version resource, written byte by byte: what a
// VST3 module looks like to the package checks, the signer and the version reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace hub::testing {

struct PeModuleOptions {
    // The ProductVersion string; absent: the string table has no ProductVersion.
    std::optional<std::string> product_version = "1.0.0";
    // The string table's language and code page, and the translation that names it.
    std::string string_table_key = "040904B0";
    bool pe32 = false;
    // Bytes of filler in a data section, to make a large module.
    std::size_t filler_bytes = 0;
    // Appended after the sections and named by data directory 4 (the certificate table).
    std::optional<std::string> certificate_table;
};

// One WIN_CERTIFICATE entry of a certificate table: length, revision, type, `data`, padded to
// eight bytes. `declared_length` replaces the length field when given.
std::string win_certificate(std::uint16_t revision, std::uint16_t type, const std::string& data,
                            std::optional<std::uint32_t> declared_length = std::nullopt);

// The VS_VERSIONINFO blob alone.
std::string version_resource(const PeModuleOptions& options);
std::string make_pe_module(const PeModuleOptions& options = {});

}  // namespace hub::testing
