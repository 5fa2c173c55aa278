/*
 * Builds manifest JSON and the document text around it for manifest parser tests. signed_document
 * is the unsigned form with plain line ends plus the fixed signature block, so hand-made documents
 * can be compared with it.
 */
#include "content_package/manifest_text.hpp"

#include "base/json_quote.hpp"

namespace hub::content_package::testing {

std::string manifest_json(const std::string& slug, const std::string& version,
                          const std::vector<ManifestMember>& entries) {
    std::uint64_t total = 0;
    std::string list;
    for (const ManifestMember& member : entries) {
        // Commas go only between entries, so an empty list gives "entries":[].
        if (!list.empty()) list += ",";
        list += "{\"path\":" + json_string(member.path) +
                ",\"bytes\":" + std::to_string(member.bytes) +
                ",\"sha256\":" + json_string(member.sha256) + "}";
        // The total always equals the sum of the sizes written, so a test that needs a wrong total
        // must edit the JSON text afterwards.
        total += member.bytes;
    }
    return "{\"schema\":1,\"product_slug\":" + json_string(slug) +
           ",\"version\":" + json_string(version) + ",\"total_bytes\":" + std::to_string(total) +
           ",\"entries\":[" + list + "]}";
}

std::string signed_document(const std::string& json) {
    return unsigned_document(json) + FakeSignature;
}

std::string unsigned_document(const std::string& json, const std::string& eol) {
    return "<# ZORVA-CONTENT-V1" + eol + json + eol + "#>" + eol;
}

}  // namespace hub::content_package::testing
