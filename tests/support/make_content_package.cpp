// hub-make-content-package: writes a signed content package (a factory library) for demos.
//
//   hub-make-content-package --out PKG.zip --cert PUBLISHER.pem --key PUBLISHER.key
//       [--slug velmar_factory] [--version 1.2.0] [--samples N] [--sample-bytes B]
//
// The package holds the signed manifest document "ZORVA-CONTENT.ps1" (Authenticode-signed with
// osslsigncode), the library's marker "_velmar-library.json", N sample files and one preset.

#include <openssl/evp.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/json_quote.hpp"
#include "digest/sha256.hpp"
#include "support/code_signing.hpp"
#include "support/zip_writer.hpp"

using namespace hub::testing;

namespace {

// Varied but compressible bytes, like real samples.
std::string sample(std::size_t bytes, std::uint32_t seed) {
    std::string data(bytes, '\0');
    // Each seed gives its own stream, so samples differ from one another while the same seed
    // always repeats the same bytes.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t k = 0; k < bytes; ++k) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Only every fifth byte takes the generator's low byte; the rest are k & 0x1F, a ramp from
        // 0 to 31 repeating every 32 bytes that keeps the data compressible, e.g. bytes 1 to 4 are
        // 1, 2, 3, 4.
        data[k] = static_cast<char>((k % 5 == 0) ? (x & 0xFF) : (k & 0x1F));
    }
    return data;
}

// The signed manifest document's body: header line, the manifest's JSON, closing line.
std::string manifest_document(const std::string& slug, const std::string& version,
                              const std::vector<ZipMember>& members) {
    std::uint64_t total = 0;
    std::string entries;
    // Each entry records a member's name, length and SHA-256 of its exact bytes, in member order;
    // the manifest is not yet among the members, so it never lists itself.
    for (const ZipMember& m : members) {
        if (!entries.empty()) entries += ",";
        entries += "{\"path\":" + hub::json_string(m.name) +
                   ",\"bytes\":" + std::to_string(m.data.size()) +
                   ",\"sha256\":" + hub::json_string(hub::digest::sha256_hex(m.data)) + "}";
        total += m.data.size();
    }
    // The JSON sits between the block comment opening and closing lines, so the whole document is
    // a PowerShell comment that can carry a signature as a .ps1 script.
    return "<# ZORVA-CONTENT-V1\n{\"schema\":1,\"product_slug\":" + hub::json_string(slug) +
           ",\"version\":" + hub::json_string(version) +
           ",\"total_bytes\":" + std::to_string(total) + ",\"entries\":[" + entries + "]}\n#>\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args{{"--slug", "velmar_factory"},
                                            {"--version", "1.2.0"},
                                            {"--samples", "4"},
                                            {"--sample-bytes", "262144"}};
    // Arguments are read as flag and value pairs: a last flag without a value is ignored, a
    // repeated flag keeps its last value, and unknown flags are stored but unused.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (!args.contains("--out") || !args.contains("--cert") || !args.contains("--key")) {
        std::cerr
            << "usage: hub-make-content-package --out PKG.zip --cert PEM --key KEY [--slug SLUG]\n"
               "       [--version X.Y.Z] [--samples N] [--sample-bytes B]\n";
        // Exit code 2 means a missing required flag; 1 means a failure while building.
        return 2;
    }
    try {
        std::vector<ZipMember> members{file_member(
            "_velmar-library.json",
            "{\"library\":\"factory\",\"version\":" + hub::json_string(args["--version"]) + "}",
            true)};
        // stoull throws on text that is not a number, which the catch below turns into exit code
        // 1.
        const std::size_t count = std::stoull(args["--samples"]);
        const std::size_t bytes = std::stoull(args["--sample-bytes"]);
        // Sample i gets seed i + 1 and a name counted from 1, so the default four are Velmar Pad
        // 1.wav to Velmar Pad 4.wav.
        for (std::size_t i = 0; i < count; ++i)
            members.push_back(file_member("Samples/Velmar Pad " + std::to_string(i + 1) + ".wav",
                                          sample(bytes, static_cast<std::uint32_t>(i + 1)), true));
        members.push_back(
            file_member("Presets/Warm Pad.qorinpreset", "{\"preset\":\"Warm Pad\"}", true));
        // The manifest covers exactly the members listed so far (marker, samples and preset), so a
        // member added after this line would be missing from it.
        const std::string manifest =
            signed_bytes(manifest_document(args["--slug"], args["--version"], members),
                         "ZORVA-CONTENT.ps1", Publisher{args["--cert"], args["--key"]});
        // Put first in the archive, after the digests it lists were taken from the other members.
        members.insert(members.begin(), file_member("ZORVA-CONTENT.ps1", manifest));
        write_zip(args["--out"], members);
    } catch (const std::exception& e) {
        std::cerr << "hub-make-content-package: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
