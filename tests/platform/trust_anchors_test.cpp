// The trust anchors loaded before the tool judges a signature: an anchor file the tool cannot use
// makes it refuse every signature, which must not read as a refused signature.

#include "platform/codesign/trust_anchors.hpp"

#include <gtest/gtest.h>

#include "platform/codesign/signature_script.hpp"
#include "platform/process/child_process.hpp"
#include "support/code_signing.hpp"
#include "support/pe_module.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::read_file;
using hub::testing::write_file;

class TrustAnchors : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = hub::testing::build_code_signing();
        if (!root_ || !hub::testing::have_signing_tools())
            GTEST_SKIP() << "no code-signing root or osslsigncode";
        write_file(dir_ / "unsigned.dll", hub::testing::make_pe_module({}));
        hub::testing::sign_file(dir_ / "unsigned.dll", module(), root_->publisher);
    }
    fs::path module() const { return dir_ / "signed.dll"; }

    std::optional<hub::testing::CodeSigningRoot> root_;
    hub::testing::TempDir dir_;
};

TEST_F(TrustAnchors, AnUnusableFileIsNoVerdictAndNamesTheFileAndCause) {
    for (const auto& anchors : hub::testing::unusable_trust_anchors(dir_.path())) {
        // The tool itself never accepts a good signature against such a file; mostly it answers
        // 1, as for a refused one (a missing file ends it with 255).
        const auto tool =
            run_child({"osslsigncode",
                       {"verify", "-in", module().string(), "-CAfile", anchors.file.string()},
                       {}});
        ASSERT_TRUE(tool) << anchors.name;
        EXPECT_NE(tool->exit_code, 0) << anchors.name;

        const auto loaded = check_trust_anchors(anchors.file);
        ASSERT_FALSE(loaded) << anchors.name;
        EXPECT_EQ(loaded.error().message, anchors.cause) << anchors.name;

        const auto run = run_signature_script(module(), anchors.file);
        ASSERT_FALSE(run) << anchors.name << ": " << (run ? run->out : "");
        EXPECT_EQ(run.error().message, anchors.cause) << anchors.name;
    }
}

TEST_F(TrustAnchors, AFileWithACertificateAmongOtherBlocksIsUsed) {
    const std::string ca = read_file(root_->ca);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"the build's root", ca},
        {"after a private key", read_file(root_->ca_key) + ca},
        {"between lines of text", "Root of the build\n" + ca + "end\n"},
        {"beside another certificate", read_file(root_->publisher.certificate) + ca},
    };
    for (const auto& c : cases) {
        write_file(dir_ / "anchors.pem", c.text);
        const auto loaded = check_trust_anchors(dir_ / "anchors.pem");
        EXPECT_TRUE(loaded) << c.name << ": " << loaded.error().message;
        const auto run = run_signature_script(module(), dir_ / "anchors.pem");
        ASSERT_TRUE(run) << c.name << ": " << run.error().message;
        EXPECT_TRUE(run->out.starts_with(R"({"valid":true,)")) << c.name << ": " << run->out;
    }
}

}  // namespace
}  // namespace hub::platform
