#pragma once
// The JSON part of a content package's signed manifest. Unlike the service's replies, it refuses
// keys it does not know: a signed list of files must say exactly what it means.

#include <cstdint>
#include <string>
#include <vector>

#include "records/field_table.hpp"

namespace hub::records {

struct Member {
    std::string path;
    std::uint64_t bytes = 0;
    std::string sha256;
};

struct Manifest {
    std::uint32_t schema = 0;
    std::string product_slug;
    std::string version;
    std::uint64_t total_bytes = 0;
    std::vector<Member> entries;
};

template <>
struct RecordTraits<Member> {
    static constexpr std::string_view name = "Member";
    static constexpr bool deny_unknown = true;
    static constexpr std::array fields{
        field<&Member::path>("path"),
        field<&Member::bytes>("bytes"),
        field<&Member::sha256>("sha256"),
    };
};

template <>
struct RecordTraits<Manifest> {
    static constexpr std::string_view name = "Manifest";
    static constexpr bool deny_unknown = true;
    static constexpr std::array fields{
        field<&Manifest::schema>("schema"),   field<&Manifest::product_slug>("product_slug"),
        field<&Manifest::version>("version"), field<&Manifest::total_bytes>("total_bytes"),
        field<&Manifest::entries>("entries"),
    };
};

[[nodiscard]] ReadResult<Manifest> parse_manifest_json(std::string_view text);

}  // namespace hub::records
