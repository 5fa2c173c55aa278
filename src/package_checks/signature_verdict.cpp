/*
 * Turns the captured output of the signature and version scripts into results. A verdict must
 * pass, in turn, the exit code, the JSON parse, the subject's presence and an exact subject match,
 * and each step fails with its own Untrusted message. A version must be numeric and in three
 * parts.
 */
#include "package_checks/signature_verdict.hpp"

#include <vector>

#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "records/state_records.hpp"

namespace hub::package_checks {

namespace {

HubError untrusted(std::string_view message) { return hub_error(ErrorKind::Untrusted, message); }

// Non-empty and ASCII digits only, so "" or "1a" fails, while leading zeros such as "01" pass.
bool all_digits(std::string_view part) {
    if (part.empty()) return false;
    for (char c : part)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Result<AuthenticodeSigner> read_signature_verdict(const platform::ChildOutcome& run,
                                                  std::string_view expected_subject) {
    const std::string output = utf8_lossy(run.out) + "\n" + utf8_lossy(run.err);
    // The exit code is checked before the output is parsed, so a failing run reports a failed
    // verdict whatever it printed.
    if (run.exit_code != 0) return std::unexpected(untrusted(VERDICT_FAILED_MESSAGE));
    // Anything written to standard error makes the verdict unreadable: only one JSON value counts.
    auto verdict = records::parse_signature_verdict(trim_unicode_white_space(output));
    if (!verdict) return std::unexpected(untrusted(VERDICT_UNREADABLE_MESSAGE));
    // A missing or empty subject is reported as unsigned before validity is looked at, so an
    // unsigned file never gets the not-our-signature message.
    if (!verdict->subject || verdict->subject->empty())
        return std::unexpected(untrusted(NOT_SIGNED_MESSAGE));
    const std::string& subject = *verdict->subject;
    if (!verdict->valid || subject.size() != PUBLISHER_SUBJECT_BYTES || subject != expected_subject)
        return std::unexpected(untrusted(NOT_OUR_SIGNATURE_MESSAGE));
    // Example: subject S with thumbprint T gives the display text "S (T)"; with no thumbprint it
    // is S alone.
    const std::string thumbprint = verdict->thumbprint.value_or("");
    return AuthenticodeSigner{subject,
                              thumbprint.empty() ? subject : subject + " (" + thumbprint + ")"};
}

std::optional<std::string> read_version_output(const platform::ChildOutcome& run) {
    if (run.exit_code != 0) return std::nullopt;
    const std::string text = utf8_lossy(run.out);
    std::string_view rest = trim_unicode_white_space(text);
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = rest.find('.');
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == "0")) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (!all_digits(parts[i])) return std::nullopt;
    return std::string(parts[0]) + "." + std::string(parts[1]) + "." + std::string(parts[2]);
}

}  // namespace hub::package_checks
