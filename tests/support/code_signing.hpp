#pragma once
// Code-signing fixtures: the build's throwaway root and publishers (the ones the program under
// test trusts and expects), further publishers under that root, fresh roots of a test's own,
// and Authenticode signatures made with osslsigncode.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hub::testing {

struct Publisher {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

struct CodeSigningRoot {
    std::filesystem::path ca;
    std::filesystem::path ca_key;
    Publisher publisher;        // subject "CN=…, O=…, L=…, S=…, C=…" as the build expects
    Publisher other_publisher;  // "CN=Other Works, O=Other Works, …"
};

// The build's root; absent in a build without one (tests that need it skip).
std::optional<CodeSigningRoot> build_code_signing();
// The subject the build expects (its publisher's, 57 bytes).
std::string expected_publisher_subject();

// A fresh root with publishers of the given name parts, in `folder` (not trusted by the build).
CodeSigningRoot make_code_signing_root(const std::filesystem::path& folder, const std::string& cn,
                                       const std::string& o, const std::string& l,
                                       const std::string& s, const std::string& c);
// Another publisher under `root`, with an OpenSSL subject such as "/C=DE/ST=…/L=…/O=…/CN=…".
Publisher make_publisher(const CodeSigningRoot& root, const std::filesystem::path& folder,
                         const std::string& name, const std::string& openssl_subject);

// A trust-anchor file the signature check cannot use, and the cause its message gives.
struct UnusableTrustAnchors {
    std::string name;
    std::filesystem::path file;
    std::string cause;  // "could not load the trust anchors {file}: …"
};
// Written into `folder`: an empty file, text that holds no certificate, a private key alone, a
// certificate block that cannot be read, and a name with no file. osslsigncode refuses every
// signature against any of them.
std::vector<UnusableTrustAnchors> unusable_trust_anchors(const std::filesystem::path& folder);

// An environment in which the signature check cannot come to a verdict.
struct UnrunnableSignatureCheck {
    std::string name;
    std::map<std::string, std::string> env;
    // What the internal error says after "Something went wrong: " (its beginning).
    std::string cause;
};
// No tool on the search path, a tool stopped by a signal, a tool that ends with an exit code that
// is no verdict, and each of `unusable_trust_anchors` named to the program (development builds'
// HUB_DEV_CODESIGN_CA_FILE); the stand-in tools and anchor files are written into `folder`.
std::vector<UnrunnableSignatureCheck> unrunnable_signature_checks(
    const std::filesystem::path& folder);

// The signature check's tool with something another program does at the very moment the check
// runs: the shell text `meddling` runs first (the checked file's path in ZORVA_VERIFY_TARGET),
// then the real tool with the same arguments, then the shell text `afterwards` once the tool has
// come to its verdict (which the stand-in then ends with); a meddling that fails ends the tool
// with exit code 7. Written into `folder`; returns the search path to set as PATH, `folder` first.
std::string meddling_signature_tool(const std::filesystem::path& folder,
                                    const std::string& meddling,
                                    const std::string& afterwards = "");
// Shell text for meddling_signature_tool: the folder that holds the checked file (reached through
// /proc/{pid}/fd/{n}) is moved to `aside`, and `replacement` (a folder or a link) is moved to its
// name.
std::string replace_checked_folder(const std::filesystem::path& aside,
                                   const std::filesystem::path& replacement);

// Whether osslsigncode and openssl can be run.
bool have_signing_tools();
// Signs a module or a PowerShell script file with osslsigncode (SHA-256), writing `out`.
void sign_file(const std::filesystem::path& in, const std::filesystem::path& out,
               const Publisher& publisher);
// The signed bytes of `bytes` as a file named like `name` ("x.dll", "x.ps1"); a scratch folder.
std::string signed_bytes(const std::string& bytes, const std::string& name,
                         const Publisher& publisher);

}  // namespace hub::testing
