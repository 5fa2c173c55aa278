// hub-make-plugin-package: writes a signed Windows plug-in package for demos and benchmarks.
//
//   hub-make-plugin-package --out PKG.zip --cert PUBLISHER.pem --key PUBLISHER.key
//       [--bundle Echo.vst3] [--version 1.2.3] [--resources N] [--resource-bytes B]
//       [--module-bytes B] [--random-resources 1]
//
// The module is a tiny DLL with the given ProductVersion (padded to --module-bytes), signed with
// osslsigncode; N resource files of B bytes each go under Contents/Resources: varied but
// compressible, or with --random-resources 1 incompressible (recorded audio mostly is), so that
// the package's size on the wire is about its unpacked size.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "support/code_signing.hpp"
#include "support/pe_module.hpp"
#include "support/plugin_package.hpp"

using namespace hub::testing;

int main(int argc, char** argv) {
    std::map<std::string, std::string> args{{"--bundle", "Echo.vst3"}, {"--version", "1.0.0"},
                                            {"--resources", "0"},      {"--resource-bytes", "0"},
                                            {"--module-bytes", "0"},   {"--random-resources", "0"}};
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (!args.contains("--out") || !args.contains("--cert") || !args.contains("--key")) {
        std::cerr
            << "usage: hub-make-plugin-package --out PKG.zip --cert PEM --key KEY [--bundle "
               "NAME.vst3]\n"
               "       [--version X.Y.Z] [--resources N] [--resource-bytes B] [--module-bytes B]\n"
               "       [--random-resources 1]\n";
        return 2;
    }
    try {
        PeModuleOptions module;
        module.product_version = args["--version"];
        module.filler_bytes = std::stoull(args["--module-bytes"]);
        PluginPackage package;
        package.bundle = args["--bundle"];
        package.module = signed_bytes(make_pe_module(module), "module.dll",
                                      Publisher{args["--cert"], args["--key"]});
        const std::size_t count = std::stoull(args["--resources"]);
        const std::size_t bytes = std::stoull(args["--resource-bytes"]);
        const bool random = args["--random-resources"] == "1";
        for (std::size_t i = 0; i < count; ++i) {
            std::string data(bytes, '\0');
            // Varied but compressible content, like real sample and image resources.
            std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 1;
            for (std::size_t k = 0; k < bytes; ++k) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                data[k] = static_cast<char>((random || k % 7 == 0) ? (x & 0xFF) : (k & 0x3F));
            }
            package.resources.emplace_back("Contents/Resources/res" + std::to_string(i) + ".bin",
                                           std::move(data));
        }
        write_zip(args["--out"], plugin_package_members(package));
    } catch (const std::exception& e) {
        std::cerr << "hub-make-plugin-package: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
