/*
 * Builds the code-signing fixtures of the tests by running openssl, osslsigncode and a CA script
 * through platform::run_child, throwing std::runtime_error whenever a tool cannot start or exits
 * nonzero. root_in fixes the six-file layout that both the build's root and a fresh root are read
 * from, and make_publisher issues further certificates under such a root. The remaining functions
 * write files and small shell scripts into a caller's folder and hand back what a test needs to
 * point the program at them: anchor files, PATH values or shell text.
 */
#include "support/code_signing.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/process/child_process.hpp"
#include "support/temp_dir.hpp"

namespace hub::testing {

namespace fs = std::filesystem;

namespace {

// A tool that cannot start and a tool that exits nonzero both become a runtime_error; for the
// nonzero exit the message carries the tool's standard output followed by its standard error.
void run(const std::string& program, std::vector<std::string> args) {
    auto outcome = platform::run_child({program, std::move(args), {}});
    if (!outcome) throw std::runtime_error(outcome.error().message);
    if (outcome->exit_code != 0)
        throw std::runtime_error(program + " failed: " + outcome->out + outcome->err);
}

// The returned paths are only names in `dir`; nothing here checks that the files exist.
CodeSigningRoot root_in(const fs::path& dir) {
    return {dir / "ca.pem",
            dir / "ca.key",
            {dir / "publisher.pem", dir / "publisher.key"},
            {dir / "other-publisher.pem", dir / "other-publisher.key"}};
}

}  // namespace

std::optional<CodeSigningRoot> build_code_signing() {
#ifdef HUB_CODESIGN_DIR
    // The test is for publisher.key, not for the folder alone, so a folder lacking that key counts
    // as no root, just as a build without the macro does.
    if (fs::exists(fs::path(HUB_CODESIGN_DIR) / "publisher.key")) return root_in(HUB_CODESIGN_DIR);
#endif
    return std::nullopt;
}

std::string expected_publisher_subject() {
#ifdef HUB_EXPECTED_SUBJECT
    return HUB_EXPECTED_SUBJECT;
#else
    return {};
#endif
}

CodeSigningRoot make_code_signing_root(const fs::path& folder, const std::string& cn,
                                       const std::string& o, const std::string& l,
                                       const std::string& s, const std::string& c) {
    // The script gets the folder and then the five name parts, in the order cn, o, l, s, c.
    run("sh", {HUB_MAKE_CODESIGN_CA, folder.string(), cn, o, l, s, c});
    return root_in(folder);
}

Publisher make_publisher(const CodeSigningRoot& root, const fs::path& folder,
                         const std::string& name, const std::string& openssl_subject) {
    fs::create_directories(folder);
    const Publisher p{folder / (name + ".pem"), folder / (name + ".key")};
    const fs::path csr = folder / (name + ".csr"), ext = folder / (name + ".ext");
    // Makes the new certificate a non-CA leaf whose only uses are digital signatures and code
    // signing.
    write_file(ext,
               "basicConstraints = critical, CA:FALSE\nkeyUsage = critical, digitalSignature\n"
               "extendedKeyUsage = codeSigning\n");
    run("openssl", {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", p.key.string()});
    run("openssl",
        {"req", "-new", "-key", p.key.string(), "-subj", openssl_subject, "-out", csr.string()});
    // The serial is "0x1234" followed by the decimal digits of the name's hash modulo 100000; for
    // example, a remainder of 42 gives 0x123442.
    run("openssl", {"x509", "-req", "-in", csr.string(), "-CA", root.ca.string(), "-CAkey",
                    root.ca_key.string(), "-set_serial",
                    "0x1234" + std::to_string(std::hash<std::string>{}(name) % 100000), "-days",
                    "30", "-sha256", "-extfile", ext.string(), "-out", p.certificate.string()});
    return p;
}

std::vector<UnusableTrustAnchors> unusable_trust_anchors(const fs::path& folder) {
    const fs::path dir = folder / "anchors";
    fs::create_directories(dir);
    // Builds the exact message the program is expected to give for an anchor file that cannot be
    // used.
    const auto cause = [](const fs::path& file, const std::string& why) {
        return "could not load the trust anchors " + file.string() + ": " + why;
    };
    write_file(dir / "empty.pem", "");
    write_file(dir / "garbage.pem", "not a certificate\n\x01\x02\xff\n");
    // An Ed25519 private key with no certificate next to it.
    run("openssl", {"genpkey", "-algorithm", "ED25519", "-out", (dir / "key-only.pem").string()});
    write_file(
        dir / "broken.pem",
        "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
    return {
        {"empty anchor file", dir / "empty.pem",
         cause(dir / "empty.pem", "it holds no certificate")},
        {"anchor file of other text", dir / "garbage.pem",
         cause(dir / "garbage.pem", "it holds no certificate")},
        {"anchor file holding only a private key", dir / "key-only.pem",
         cause(dir / "key-only.pem", "it holds no certificate")},
        {"anchor file with a broken certificate", dir / "broken.pem",
         cause(dir / "broken.pem", "a certificate in it cannot be read")},
        {"missing anchor file", dir / "missing.pem",
         cause(dir / "missing.pem", "No such file or directory (os error 2)")},
    };
}

std::vector<UnrunnableSignatureCheck> unrunnable_signature_checks(const fs::path& folder) {
    // Writes a one-line shell script named osslsigncode into folder/name, executable by its owner
    // only, and returns that folder for use as PATH.
    const auto tool_folder = [&](const std::string& name, const std::string& body) {
        const fs::path dir = folder / name;
        write_file(dir / "osslsigncode", "#!/bin/sh\n" + body + "\n");
        fs::permissions(dir / "osslsigncode", fs::perms::owner_all);
        return dir.string();
    };
    const std::string cannot_run = "could not run \"osslsigncode\": ";
    std::vector<UnrunnableSignatureCheck> checks{
        {"no tool", {{"PATH", (folder / "no-tools").string()}}, cannot_run},
        {"tool stopped by a signal",
         {{"PATH", tool_folder("killed", "kill -KILL $$")}},
         cannot_run},
        {"tool ends with no verdict", {{"PATH", tool_folder("odd-exit", "exit 3")}}, cannot_run},
    };
    // The anchor cases set only HUB_DEV_CODESIGN_CA_FILE and keep PATH, so the real tool runs.
    // Each cause is moved out, since the vector is a temporary.
    for (auto& anchors : unusable_trust_anchors(folder))
        checks.push_back({anchors.name,
                          {{"HUB_DEV_CODESIGN_CA_FILE", anchors.file.string()}},
                          std::move(anchors.cause)});
    return checks;
}

std::string meddling_signature_tool(const fs::path& folder, const std::string& meddling,
                                    const std::string& afterwards) {
    const std::string search = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::path tool;
    // Walks every colon-separated entry of PATH. Using <= also tries the empty entry after a
    // trailing colon. For "/a:/b", start runs 0, 3, 6, and the loop stops once 6 is past the end.
    for (std::size_t start = 0; start <= search.size();) {
        const std::size_t end = std::min(search.find(':', start), search.size());
        const fs::path candidate = fs::path(search.substr(start, end - start)) / "osslsigncode";
        if (::access(candidate.c_str(), X_OK) == 0) {
            tool = candidate;
            break;
        }
        start = end + 1;
    }
    // The real tool is looked up before the wrapper is written, and the wrapper's folder is only
    // placed in the returned string, so the search cannot find the wrapper itself.
    if (tool.empty()) throw std::runtime_error("osslsigncode is not on the search path");
    const auto guarded = [](const std::string& text) {
        // Under set -e in a subshell, the first failing command ends the block and the script
        // exits with 7.
        return "( set -e\n" + text + "\n) || exit 7\n";
    };
    const std::string run_tool = "'" + tool.string() + "' \"$@\"";
    // With nothing to do afterwards, exec hands the tool's exit code straight back to the caller;
    // otherwise the code is kept in verdict, the guarded text runs, and the script exits with that
    // saved code.
    write_file(folder / "osslsigncode",
               "#!/bin/sh\n" + guarded(meddling) +
                   (afterwards.empty()
                        ? "exec " + run_tool + "\n"
                        : run_tool + "\nverdict=$?\n" + guarded(afterwards) + "exit $verdict\n"));
    fs::permissions(folder / "osslsigncode", fs::perms::owner_all);
    return folder.string() + ":" + search;
}

std::string replace_checked_folder(const fs::path& aside, const fs::path& replacement) {
    // readlink resolves the parent folder of ZORVA_VERIFY_TARGET to the real folder. That folder
    // is moved to `aside`, and `replacement` is then moved to its old name.
    return "held=$(readlink \"$(dirname \"$ZORVA_VERIFY_TARGET\")\")\nmv \"$held\" '" +
           aside.string() + "'\nmv '" + replacement.string() + "' \"$held\"";
}

bool have_signing_tools() {
    for (const char* tool : {"osslsigncode", "openssl"}) {
        auto outcome = platform::run_child({tool, {"--version"}, {}});
        // Only a tool that fails to start or is killed counts as missing; a nonzero exit from
        // --version still counts as available.
        if (!outcome || outcome->killed) return false;
    }
    return true;
}

void sign_file(const fs::path& in, const fs::path& out, const Publisher& publisher) {
    std::error_code ec;
    // The error_code overload makes a missing earlier output harmless.
    fs::remove(out, ec);
    run("osslsigncode",
        {"sign", "-certs", publisher.certificate.string(), "-key", publisher.key.string(), "-h",
         "sha256", "-in", in.string(), "-out", out.string()});
}

std::string signed_bytes(const std::string& bytes, const std::string& name,
                         const Publisher& publisher) {
    TempDir scratch;
    // The input gets the prefix "in-" so that the signed output can keep exactly `name` and its
    // extension.
    write_file(scratch / ("in-" + name), bytes);
    sign_file(scratch / ("in-" + name), scratch / name, publisher);
    return read_file(scratch / name);
}

}  // namespace hub::testing
