// The signature verdict: the reading rules on canned script output, and the real verdict of
// osslsigncode on modules and script files signed at test time.

#include "package_checks/signature_verdict.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "package_checks/authenticode.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/codesign/signature_script.hpp"
#include "support/code_signing.hpp"
#include "support/hub_error_printer.hpp"
#include "support/pe_module.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace hub::package_checks {
namespace {

namespace fs = std::filesystem;

// The publisher subject the reading rules expect, written CN first as in the Windows form. A test
// below requires it to equal the build's expected publisher subject.
const std::string SUBJECT = "CN=ZORVA Works, O=ZORVA Works, L=Hamburg, S=Hamburg, C=DE";

HubError untrusted(std::string_view message) { return hub_error(ErrorKind::Untrusted, message); }

// One row: the run's exit code, standard output and standard error, the refusal expected (absent
// for acceptance) and the origin expected on acceptance.
struct VerdictCase {
    const char* name;
    int exit_code;
    std::string out;
    std::string err;
    std::optional<std::string_view> refusal;  // absent: accepted
    std::string origin = {};
};

TEST(SignatureVerdict, ReadingRules) {
    // A well-formed verdict: a JSON object with valid, subject and thumbprint.
    const std::string ok = R"({"valid":true,"subject":")" + SUBJECT + R"(","thumbprint":"AB12"})";
    // The origin is the subject followed by " (thumbprint)", or the subject alone when the
    // thumbprint is missing or empty. Unknown keys are skipped. A [valid, subject, thumbprint]
    // array is accepted. A non-zero exit fails even with good output. Anything on standard error
    // other than white space, two values, empty output, a wrong type, a missing "valid" or invalid
    // UTF-8 makes the verdict unreadable. A null, empty or missing subject means not signed, even
    // when valid is false. A subject differing in letter case or by a trailing blank is not ours.
    const VerdictCase cases[] = {
        {"accepted", 0, ok + "\r\n", "", std::nullopt, SUBJECT + " (AB12)"},
        {"white space around", 0, "\u00A0\n " + ok + " \u2029", "\t", std::nullopt,
         SUBJECT + " (AB12)"},
        {"other keys skipped", 0, R"({"x":[1],"valid":true,"subject":")" + SUBJECT + R"("})", "",
         std::nullopt, SUBJECT},
        {"array form", 0, R"([true,")" + SUBJECT + R"(",null])", "", std::nullopt, SUBJECT},
        {"empty thumbprint", 0, R"({"valid":true,"subject":")" + SUBJECT + R"(","thumbprint":""})",
         "", std::nullopt, SUBJECT},
        {"failed exit code", 1, ok, "", VERDICT_FAILED_MESSAGE},
        {"killed", 137, "", "", VERDICT_FAILED_MESSAGE},
        {"warning on standard error", 0, ok, "WARNING: something", VERDICT_UNREADABLE_MESSAGE},
        {"two values", 0, ok + ok, "", VERDICT_UNREADABLE_MESSAGE},
        {"empty", 0, "", "", VERDICT_UNREADABLE_MESSAGE},
        {"valid as text", 0, R"({"valid":"true","subject":")" + SUBJECT + R"("})", "",
         VERDICT_UNREADABLE_MESSAGE},
        {"valid missing", 0, R"({"subject":")" + SUBJECT + R"("})", "", VERDICT_UNREADABLE_MESSAGE},
        {"broken UTF-8 around", 0, "\xFF" + ok, "", VERDICT_UNREADABLE_MESSAGE},
        {"no signer", 0, R"({"valid":false,"subject":null,"thumbprint":null})", "",
         NOT_SIGNED_MESSAGE},
        {"empty subject", 0, R"({"valid":true,"subject":""})", "", NOT_SIGNED_MESSAGE},
        {"subject missing", 0, R"({"valid":true})", "", NOT_SIGNED_MESSAGE},
        {"not valid", 0, R"({"valid":false,"subject":")" + SUBJECT + R"("})", "",
         NOT_OUR_SIGNATURE_MESSAGE},
        {"letter case", 0,
         R"({"valid":true,"subject":"CN=ZORVA WORKS, O=ZORVA Works, L=Hamburg, S=Hamburg, C=DE"})",
         "", NOT_OUR_SIGNATURE_MESSAGE},
        {"trailing blank", 0, R"({"valid":true,"subject":")" + SUBJECT + R"( "})", "",
         NOT_OUR_SIGNATURE_MESSAGE},
        {"other publisher", 0,
         R"({"valid":true,"subject":"CN=Other Works, O=Other Works, L=Hamburg, S=Hamburg, C=DE"})",
         "", NOT_OUR_SIGNATURE_MESSAGE},
    };
    for (const VerdictCase& c : cases) {
        // The run result and the configured publisher subject are passed separately. The same
        // output can therefore be judged against different publishers.
        const auto result = read_signature_verdict({c.exit_code, false, c.out, c.err}, SUBJECT);
        if (!c.refusal) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().message;
            EXPECT_EQ(*result, (AuthenticodeSigner{SUBJECT, c.origin})) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), untrusted(*c.refusal)) << c.name;
        }
    }
}

TEST(SignatureVerdict, ABuildWithoutAPublisherTrustsNothing) {
    const std::string ok = R"({"valid":true,"subject":")" + SUBJECT + R"("})";
    // An empty configured subject matches no signer, so even well-formed, valid output is refused.
    EXPECT_EQ(read_signature_verdict({0, false, ok, ""}, "").error(),
              untrusted(NOT_OUR_SIGNATURE_MESSAGE));
    // A configured subject of another length matches nothing, not even itself.
    const std::string short_subject = "CN=ZORVA";
    EXPECT_EQ(read_signature_verdict({0, false, R"({"valid":true,"subject":"CN=ZORVA"})", ""},
                                     short_subject)
                  .error(),
              untrusted(NOT_OUR_SIGNATURE_MESSAGE));
}

// Modules and scripts signed with the build's throwaway root, judged by the real tool.
class RealSignatures : public ::testing::Test {
  protected:
    // build_code_signing gives a root or nothing. Without a root or osslsigncode, GTEST_SKIP in
    // SetUp skips the test body, so the root_-> uses below only run with a root. The unsigned
    // module carries version 1.2.3.
    void SetUp() override {
        root_ = testing::build_code_signing();
        if (!root_ || !testing::have_signing_tools())
            GTEST_SKIP() << "no code-signing root or osslsigncode";
        testing::PeModuleOptions options;
        options.product_version = "1.2.3";
        module_ = testing::make_pe_module(options);
    }

    // Each call rewrites unsigned.dll from module_ and signs it into `name`. Different names let
    // one test keep several signed copies side by side.
    fs::path signed_module(const testing::Publisher& publisher,
                           const std::string& name = "signed.dll") {
        testing::write_file(dir_ / "unsigned.dll", module_);
        testing::sign_file(dir_ / "unsigned.dll", dir_ / name, publisher);
        return dir_ / name;
    }

    std::optional<testing::CodeSigningRoot> root_;
    std::string module_;
    testing::TempDir dir_;
};

TEST_F(RealSignatures, TheExpectedPublisherIsAccepted) {
    // This ties the test root's publisher to SUBJECT, which the reading rules above use.
    EXPECT_EQ(testing::expected_publisher_subject(), SUBJECT);
    const fs::path module = signed_module(root_->publisher);
    const auto signer = verify_authenticode(module);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, SUBJECT);
    // The origin carries the upper-case SHA-1 thumbprint of the publisher certificate.
    ASSERT_EQ(signer->origin.size(), SUBJECT.size() + 3 + 40);
    EXPECT_TRUE(signer->origin.starts_with(SUBJECT + " ("));
    // The 40 characters after the subject and " (" must each be a hex digit and not lower case.
    for (char c : signer->origin.substr(SUBJECT.size() + 2, 40))
        EXPECT_TRUE(std::isxdigit(c) && !std::islower(c));
}

TEST_F(RealSignatures, RefusalsOfTheRealTool) {
    testing::write_file(dir_ / "plain.dll", module_);
    const fs::path altered = signed_module(root_->publisher, "altered.dll");
    {
        std::string bytes = testing::read_file(altered);
        // One byte is flipped after signing, so the signature stays present but no longer matches.
        // The refusal is therefore "not our signature" rather than "not signed".
        bytes[0x300] ^= 0x5A;  // inside the version resource
        testing::write_file(altered, bytes);
    }
    // A publisher under the same root whose CN differs from the expected one only by the case of
    // "works".
    const auto case_root = testing::make_publisher(
        *root_, dir_ / "keys", "case", "/C=DE/ST=Hamburg/L=Hamburg/O=ZORVA Works/CN=ZORVA works");
    // A new root with the same subject fields as the publisher. Its signatures carry a matching
    // subject but chain to a root the check does not trust.
    const auto foreign = testing::make_code_signing_root(dir_ / "foreign", "ZORVA Works",
                                                         "ZORVA Works", "Hamburg", "Hamburg", "DE");
    struct Case {
        const char* name;
        fs::path file;
        std::string_view message;
    };
    // Each file is refused with its own message. An unsigned module and a file that is not a
    // module both count as not signed.
    const Case cases[] = {
        {"unsigned", dir_ / "plain.dll", NOT_SIGNED_MESSAGE},
        {"not a module", dir_ / "keys/case.ext", NOT_SIGNED_MESSAGE},
        {"altered after signing", altered, NOT_OUR_SIGNATURE_MESSAGE},
        {"other publisher", signed_module(root_->other_publisher, "other.dll"),
         NOT_OUR_SIGNATURE_MESSAGE},
        {"subject in other letter case", signed_module(case_root, "case.dll"),
         NOT_OUR_SIGNATURE_MESSAGE},
        {"same subject under an untrusted root", signed_module(foreign.publisher, "foreign.dll"),
         NOT_OUR_SIGNATURE_MESSAGE},
    };
    for (const Case& c : cases) {
        const auto result = verify_authenticode(c.file);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), untrusted(c.message)) << c.name;
    }
}

TEST_F(RealSignatures, PathsReachTheToolUnchanged) {
    // The folder name holds quotes, "$HOME", backticks, a semicolon and non-ASCII letters, and the
    // file name starts with "-". The verdict must come back the same as for a plain path.
    const fs::path odd = dir_ / "a folder \"quoted\" $HOME `x` ; ünïcode" / "-in.dll";
    fs::create_directories(odd.parent_path());
    fs::rename(signed_module(root_->publisher), odd);
    const auto signer = verify_authenticode(odd);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, SUBJECT);
}

TEST_F(RealSignatures, SignedScriptFiles) {
    // The script text is a block comment with a content marker. It is signed and named
    // ZORVA-CONTENT.ps1, and is judged by the same verify_authenticode as modules.
    testing::write_file(dir_ / "in.ps1", "<# ZORVA-CONTENT-V1\n{}\n#>\r\n");
    testing::sign_file(dir_ / "in.ps1", dir_ / "ZORVA-CONTENT.ps1", root_->publisher);
    const auto signer = verify_authenticode(dir_ / "ZORVA-CONTENT.ps1");
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, SUBJECT);
}

TEST_F(RealSignatures, WithoutTrustAnchorsNothingIsValid) {
    // With an empty trust argument the script still runs. The refusal comes from the verdict
    // reading, not from a failed run.
    const auto run = platform::run_signature_script(signed_module(root_->publisher), "");
    ASSERT_TRUE(run);
    EXPECT_EQ(read_signature_verdict(*run, SUBJECT).error(), untrusted(NOT_OUR_SIGNATURE_MESSAGE));
}

TEST_F(RealSignatures, SubjectsAreWrittenTheWindowsWay) {
    // The subject has a leading space in L, an escaped comma in O, a multi-valued O+OU and quotes
    // in CN. The output must list CN first and join multi-valued parts with " + ". Values with
    // special characters are quoted, with inner quotes doubled, and ST is written as S. SUBJECT is
    // compared in this exact form.
    const auto odd = testing::make_publisher(
        *root_, dir_ / "keys", "odd", "/C=DE/ST=Hamburg/L= Altona/O=A\\, B+OU=Unit/CN=x=\"y\"");
    const auto run = platform::run_signature_script(signed_module(odd, "odd.dll"), root_->ca);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->out.starts_with(
        R"({"valid":true,"subject":"CN=\"x=\"\"y\"\"\", OU=Unit + O=\"A, B\", L=\" Altona\", S=Hamburg, C=DE","thumbprint":")"))
        << run->out;
}

TEST_F(RealSignatures, ACheckThatCannotComeToAVerdictIsAnInternalError) {
    // For each environment under which the check cannot run, verify_authenticode gives an Internal
    // error whose message begins with that check's cause. bundle_signer gives the very same error
    // rather than "no signer". A failed check therefore stays apart from a refused signature.
    const fs::path module = signed_module(root_->publisher);
    const fs::path bundle = dir_ / "Echo.vst3";
    testing::write_file(bundle / "Contents/x86_64-win/Echo.vst3", testing::read_file(module));
    for (const auto& check : testing::unrunnable_signature_checks(dir_ / "tools")) {
        // The environment object lives for one loop iteration, so each check runs under its own
        // settings only.
        const testing::Environment env(check.env);
        const auto result = verify_authenticode(module);
        ASSERT_FALSE(result) << check.name;
        EXPECT_EQ(result.error().kind, ErrorKind::Internal) << check.name;
        EXPECT_TRUE(result.error().message.starts_with("Something went wrong: " + check.cause))
            << check.name << ": " << result.error().message;
        const auto signer = system_package_checks().bundle_signer(bundle);
        ASSERT_FALSE(signer) << check.name;
        EXPECT_EQ(signer.error(), result.error()) << check.name;
    }
    // A module that cannot be read has no verdict either.
    const auto gone = verify_authenticode(dir_ / "gone.dll");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, ErrorKind::Internal);
    EXPECT_TRUE(gone.error().message.starts_with("Something went wrong: could not read "))
        << gone.error().message;
}

TEST_F(RealSignatures, TheCheckNeedsNoTemporaryFolder) {
    // TMPDIR points at a folder that does not exist, and verification must still succeed.
    const fs::path module = signed_module(root_->publisher);
    const testing::Environment env({{"TMPDIR", (dir_ / "no-such-folder").string()}});
    const auto signer = verify_authenticode(module);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, SUBJECT);
}

TEST_F(RealSignatures, BundleSigner) {
    // bundle_signer returns a value in each case below. The value is the subject for the expected
    // publisher, and empty for another publisher, an unsigned module or a missing module. Only a
    // check that cannot run gives an error, as tested above.
    const fs::path bundle = dir_ / "Echo.vst3";
    fs::create_directories(bundle / "Contents/x86_64-win");
    fs::rename(signed_module(root_->publisher), bundle / "Contents/x86_64-win/Echo.vst3");
    EXPECT_EQ(system_package_checks().bundle_signer(bundle).value(),
              std::optional<std::string>(SUBJECT));

    const std::optional<std::string> none;
    fs::rename(signed_module(root_->other_publisher), bundle / "Contents/x86_64-win/Echo.vst3");
    EXPECT_EQ(system_package_checks().bundle_signer(bundle).value(), none);
    testing::write_file(bundle / "Contents/x86_64-win/Echo.vst3", module_);
    EXPECT_EQ(system_package_checks().bundle_signer(bundle).value(), none);
    fs::remove(bundle / "Contents/x86_64-win/Echo.vst3");
    EXPECT_EQ(system_package_checks().bundle_signer(bundle).value(), none);
}

}  // namespace
}  // namespace hub::package_checks
