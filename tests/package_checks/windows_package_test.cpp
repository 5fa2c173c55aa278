// Windows plug-in packages: extraction under the package rules, the bundle layout and the whole
// check with a real signature.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "package_checks/bundle_layout.hpp"
#include "package_checks/package_checks.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "support/code_signing.hpp"
#include "support/hub_error_printer.hpp"
#include "support/pe_module.hpp"
#include "support/plugin_package.hpp"
#include "support/temp_dir.hpp"

namespace hub::package_checks {
namespace {

namespace fs = std::filesystem;
using testing::file_member;
using testing::folder_member;
using testing::ZipMember;

// The exact refusal messages. Each is compared as a whole Untrusted error through untrusted().
// EXTRACT_FAILED is only the opening of Internal error messages, whose tail varies.
constexpr std::string_view NOT_A_ZIP = "That Windows download is not a readable ZIP package.";
constexpr std::string_view ENTRY_COUNT = "That Windows download has an unexpected number of files.";
constexpr std::string_view ENCRYPTED_OR_LINK =
    "That Windows download contains an encrypted file or a link.";
constexpr std::string_view DAMAGED_DIRECTORY = "That Windows download has a damaged ZIP directory.";
constexpr std::string_view UNREADABLE_NAME =
    "That Windows download contains an unreadable filename.";
constexpr std::string_view OUTSIDE =
    "That Windows download contains a path outside its plug-in bundle.";
constexpr std::string_view SAME_NAME =
    "That Windows download contains two files with the same name.";
constexpr std::string_view LARGE_FILE =
    "That Windows download contains an unexpectedly large file.";
constexpr std::string_view TOO_LARGE = "That Windows download is too large to open.";
constexpr std::string_view NOT_ONE_PLUGIN =
    "That Windows download must contain exactly one VST3 plug-in.";
constexpr std::string_view NOT_A_BUNDLE = "That Windows plug-in is not a VST3 bundle.";
constexpr std::string_view UNREADABLE_BUNDLE = "That Windows plug-in has an unreadable name.";
constexpr std::string_view NO_MODULE =
    "That Windows plug-in has no 64-bit VST3 module in the standard location.";
constexpr std::string_view TOO_DEEP = "That Windows plug-in is nested unexpectedly deeply.";
constexpr std::string_view CONTAINS_LINK = "That Windows plug-in contains a link.";
constexpr std::string_view UNEXPECTED_CODE =
    "That Windows plug-in contains unexpected executable code.";
constexpr std::string_view NOT_SIGNED = "That Windows plug-in is not signed.";
constexpr std::string_view EXTRACT_FAILED =
    "Something went wrong: could not extract the Windows package: ";

// 128 × 1024 × 1024 bytes, the largest declared size of one entry. The tests show it inclusive:
// MIB128 passes and MIB128 + 1 is refused. The total limit is 2 × MIB128 = 268435456. Two entries
// of MIB128 plus an empty file pass, while adding a one-byte file is TOO_LARGE.
constexpr std::uint32_t MIB128 = 134'217'728;
// The one place the layout check accepts the 64-bit module of the Echo.vst3 bundle.
const std::string MODULE = "Echo.vst3/Contents/x86_64-win/Echo.vst3";

HubError untrusted(std::string_view message) { return hub_error(ErrorKind::Untrusted, message); }

// The member is taken by value, changed by `change` and returned. Table rows can thus alter one
// field inline without naming a variable.
ZipMember with(ZipMember m, auto change) {
    change(m);
    return m;
}

// Entries of a well-formed bundle with an unsigned module, plus `extra`.
std::vector<ZipMember> bundle_with(std::vector<ZipMember> extra = {}) {
    testing::PluginPackage package;
    package.module = testing::make_pe_module();
    // Extras are appended after the bundle's own entries, so they come last in entry order. The
    // first-error test relies on this order.
    auto members = testing::plugin_package_members(package);
    members.insert(members.end(), extra.begin(), extra.end());
    return members;
}

// Only the file names are returned. Their order follows directory_iterator and is unspecified, so
// callers compare sizes or single-entry lists.
std::vector<fs::path> listing(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

class Extraction : public ::testing::Test {
  protected:
    // The old workspace is removed before each extraction, so every call starts with nothing at
    // that name. This lets the checks below tell whether extraction left a folder behind.
    Status extract(const std::vector<ZipMember>& members) {
        testing::write_zip(zip_, members);
        fs::remove_all(workspace_);
        return extract_windows_package(zip_, workspace_);
    }
    testing::TempDir dir_;
    fs::path zip_ = dir_ / "package.zip";
    fs::path workspace_ = dir_ / "work";
};

struct RefusalCase {
    const char* name;
    std::vector<ZipMember> members;
    std::string_view message;
};

TEST_F(Extraction, EveryPackageRuleRefusesWithItsMessageAndLeavesNothing) {
    using namespace std::string_literals;
    std::vector<ZipMember> too_many;
    // The loop runs from 0 to 4096 inclusive, giving 4097 entries, one more than the 4096 that
    // LimitsAreInclusive accepts.
    for (int i = 0; i <= 4096; ++i) too_many.push_back(file_member("f" + std::to_string(i), ""));
    // Folder entries carry the declared sizes: no data is ever read for them.
    const auto big = [](std::string name, std::uint32_t size) {
        return with(folder_member(std::move(name) + "/"),
                    [=](ZipMember& m) { m.declared_size = size; });
    };
    // Compression method 17 is treated as a damaged directory, not as a data failure. Names that
    // differ only in letter case, a folder and a file of the same name, and a folder given twice
    // are all refused as the same name.
    const RefusalCase cases[] = {
        {"no entries", {}, ENTRY_COUNT},
        {"4097 entries", too_many, ENTRY_COUNT},
        {"encrypted",
         bundle_with({with(file_member("Echo.vst3/a", "x"), [](ZipMember& m) { m.flags = 1; })}),
         ENCRYPTED_OR_LINK},
        {"link", bundle_with({testing::symlink_member("Echo.vst3/l", "/etc")}), ENCRYPTED_OR_LINK},
        {"unsupported method",
         {with(file_member("a", "x"), [](ZipMember& m) { m.method = 17; })},
         DAMAGED_DIRECTORY},
        {"NUL inside a name", bundle_with({file_member("Echo.vst3/a\0.txt"s, "x")}), OUTSIDE},
        {"parent folder", bundle_with({file_member("Echo.vst3/../evil", "x")}), OUTSIDE},
        {"absolute", {file_member("/tmp/evil", "x")}, OUTSIDE},
        {"backslash", {file_member("Echo.vst3\\evil", "x")}, OUTSIDE},
        {"reserved", bundle_with({file_member("Echo.vst3/aux.dll", "x")}), OUTSIDE},
        {"not UTF-8", bundle_with({file_member("Echo.vst3/\xE9t\xE9", "x")}), UNREADABLE_NAME},
        {"same name in other case",
         bundle_with({file_member("A.txt", "1"), file_member("a.TXT", "2")}), SAME_NAME},
        {"folder and file", {folder_member("a/"), file_member("a", "x")}, SAME_NAME},
        {"folder twice", {folder_member("a/"), folder_member("a/")}, SAME_NAME},
        {"one entry too large", {big("a", MIB128 + 1)}, LARGE_FILE},
        {"total too large", {big("a", MIB128), big("b", MIB128), file_member("c", "x")}, TOO_LARGE},
        {"a file too large",
         {with(file_member("a", "x"), [](ZipMember& m) { m.declared_size = MIB128 + 1; })},
         LARGE_FILE},
    };
    // Every refusal must also leave no workspace folder behind.
    for (const RefusalCase& c : cases) {
        const Status result = extract(c.members);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), untrusted(c.message)) << c.name;
        EXPECT_FALSE(fs::exists(workspace_)) << c.name;
    }
}

TEST_F(Extraction, LimitsAreInclusive) {
    const auto declared = [](std::string name, std::uint32_t size) {
        return with(folder_member(std::move(name) + "/"),
                    [=](ZipMember& m) { m.declared_size = size; });
    };
    // An entry of exactly MIB128 passes. Two of them plus an empty file reach the total limit
    // exactly and still pass, and folder b is then created.
    ASSERT_TRUE(extract({declared("a", MIB128)}));
    ASSERT_TRUE(extract({declared("a", MIB128), declared("b", MIB128), file_member("c", "")}));
    EXPECT_TRUE(fs::is_directory(workspace_ / "b"));
    // A file declaring the largest size is not refused by the limit; its short data then fails.
    const Status short_data =
        extract({with(file_member("a", "x"), [](ZipMember& m) { m.declared_size = MIB128; })});
    ASSERT_FALSE(short_data);
    EXPECT_TRUE(short_data.error().message.starts_with(EXTRACT_FAILED))
        << short_data.error().message;
    // Exactly 4096 entries pass, and each becomes one file directly in the workspace.
    std::vector<ZipMember> most;
    for (int i = 0; i < 4096; ++i) most.push_back(file_member("f" + std::to_string(i), "x"));
    ASSERT_TRUE(extract(most));
    EXPECT_EQ(listing(workspace_).size(), 4096u);
}

TEST_F(Extraction, AnEntryThatExpandsPastItsDeclaredSizeIsStoppedThere) {
    // 1 MiB (1 << 20 bytes) of data is written under a declared size of 1000. Extraction must stop
    // with an Internal error and remove the workspace.
    const std::string megabyte(1 << 20, 'z');
    const auto bomb = with(file_member("Echo.vst3/bomb.bin", megabyte, true),
                           [](ZipMember& m) { m.declared_size = 1000; });
    const Status result = extract(bundle_with({bomb}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              internal_error("could not extract the Windows package: the data is longer than the "
                             "size its ZIP directory declares"));
    EXPECT_FALSE(fs::exists(workspace_));
}

TEST_F(Extraction, DataFailures) {
    struct Case {
        const char* name;
        std::vector<ZipMember> members;
        std::string_view prefix;
    };
    // Data failures are Internal errors with their own message openings. Error 17 means the name
    // already exists. In the third case, "a/b" has already made a folder named "a", so the file
    // "a" cannot be created.
    const Case cases[] = {
        {"CRC mismatch",
         {with(file_member("a", "hello", true), [](ZipMember& m) { m.crc = 1; })},
         EXTRACT_FAILED},
        {"file where a folder goes",
         {file_member("a", "x"), file_member("a/b", "y")},
         "Something went wrong: could not create a package directory: "},
        {"folder where a file goes",
         {file_member("a/b", "x"), file_member("a", "y")},
         "Something went wrong: could not create an extracted package file: File exists (os error "
         "17)"},
    };
    for (const Case& c : cases) {
        const Status result = extract(c.members);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, ErrorKind::Internal) << c.name;
        EXPECT_TRUE(result.error().message.starts_with(c.prefix))
            << c.name << ": " << result.error().message;
        EXPECT_FALSE(fs::exists(workspace_)) << c.name;
    }
}

// Files are copied several at a time, yet the error is the one met first in entry order: a
// large damaged file is reported before a later small one that fails sooner, and before a later
// name that breaks a rule.
TEST_F(Extraction, OfSeveralFailingEntriesTheFirstInOrderIsReported) {
    // 8 MiB of varying bytes, built from (k*k) >> 9, with a wrong CRC of 1. The mismatch shows
    // only after all the data is read. The bomb, declaring 10 bytes, fails much sooner, yet the
    // damaged file comes first in entry order.
    std::string large(8 << 20, '\0');
    for (std::size_t k = 0; k < large.size(); ++k) large[k] = static_cast<char>((k * k) >> 9);
    const auto damaged =
        with(file_member("Echo.vst3/large.bin", large, true), [](ZipMember& m) { m.crc = 1; });
    const auto bomb = with(file_member("Echo.vst3/bomb.bin", std::string(1 << 20, 'z'), true),
                           [](ZipMember& m) { m.declared_size = 10; });
    const std::string crc_failure =
        "Something went wrong: could not extract the Windows package: the data does not match "
        "its CRC-32";
    const Status before_small = extract(bundle_with({damaged, bomb}));
    ASSERT_FALSE(before_small);
    EXPECT_EQ(before_small.error().message, crc_failure);
    const Status before_name =
        extract(bundle_with({damaged, file_member("Echo.vst3/../evil", "x")}));
    ASSERT_FALSE(before_name);
    EXPECT_EQ(before_name.error().message, crc_failure);
    EXPECT_FALSE(fs::exists(workspace_));
    // With the damaged file gone, the later failures show in their own order.
    EXPECT_EQ(extract(bundle_with({bomb, file_member("Echo.vst3/../evil", "x")})).error(),
              internal_error("could not extract the Windows package: the data is longer than the "
                             "size its ZIP directory declares"));
    // With the bad name placed before the bomb, the name refusal wins. Name rules are thus
    // reported in entry order along with data failures.
    EXPECT_EQ(extract(bundle_with({file_member("Echo.vst3/../evil", "x"), bomb})).error(),
              untrusted(OUTSIDE));
}

TEST_F(Extraction, UnreadableArchives) {
    // The text starts with the ZIP local header signature but is not an archive, and it is refused
    // as not a ZIP.
    testing::write_file(zip_, "PK\x03\x04 this is no archive");
    EXPECT_EQ(extract_windows_package(zip_, workspace_).error(), untrusted(NOT_A_ZIP));
    // A local header that does not hold what the directory says cannot be opened.
    std::string bytes = testing::zip_bytes({file_member("a", "x")});
    bytes[0] = 'Q';
    testing::write_file(zip_, bytes);
    const Status damaged = extract_windows_package(zip_, workspace_);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), untrusted(DAMAGED_DIRECTORY));
    EXPECT_FALSE(fs::exists(workspace_));
    // An archive that is missing gives an Internal error carrying the system message (error 2),
    // not a refusal.
    const auto missing = extract_windows_package(dir_ / "missing.zip", workspace_);
    EXPECT_EQ(missing.error().message,
              "Something went wrong: could not open the Windows package: No such file or directory "
              "(os error 2)");
}

TEST_F(Extraction, FolderFailuresAreInternal) {
    // A workspace under a regular file fails with error 20. A missing package folder for
    // inspection and a missing folder for collection are Internal errors as well.
    testing::write_zip(zip_, bundle_with());
    testing::write_file(dir_ / "file", "x");
    EXPECT_EQ(
        extract_windows_package(zip_, dir_ / "file/work").error(),
        internal_error("could not create the package workspace: Not a directory (os error 20)"));
    EXPECT_EQ(inspect_windows_package(dir_ / "missing").error(),
              internal_error(
                  "could not read the Windows package: No such file or directory (os error 2)"));
    std::vector<fs::path> found;
    EXPECT_EQ(collect_bundle_executables(dir_ / "missing", 0, found).error(),
              internal_error(
                  "could not inspect the Windows plug-in: No such file or directory (os error 2)"));
}

// Nothing that already stands at the workspace's name is taken over: not a link, not a folder.
TEST_F(Extraction, WhatAlreadyStandsAtTheWorkspaceNameIsLeftAsItIs) {
    // The workspace name is a link to a folder holding keep.txt. Extraction fails with error 17,
    // and the link, the kept file and the target's contents are all left as they were.
    fs::create_directories(dir_ / "elsewhere");
    testing::write_file(dir_ / "elsewhere/keep.txt", "keep");
    fs::create_directory_symlink(dir_ / "elsewhere", workspace_);
    testing::write_zip(zip_, bundle_with());
    EXPECT_EQ(extract_windows_package(zip_, workspace_).error(),
              internal_error("could not create the package workspace: File exists (os error 17)"));
    EXPECT_TRUE(fs::is_symlink(workspace_));
    EXPECT_EQ(testing::read_file(dir_ / "elsewhere/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / MODULE));
}

// Extraction writes and clears only through the folder its caller holds: a folder of someone
// else's put at the held folder's name meanwhile loses nothing and gains nothing.
TEST_F(Extraction, GoesThroughTheHeldFolderWhateverStandsAtItsName) {
    // The held folder is renamed away and a new folder is made at the old name. Extraction through
    // the held handle then writes into moved-away only, and the new folder keeps only theirs.txt.
    auto held = platform::FolderHandle::create_new(workspace_);
    ASSERT_TRUE(held);
    fs::rename(workspace_, dir_ / "moved-away");
    testing::write_file(workspace_ / "theirs.txt", "theirs");

    testing::write_zip(zip_, bundle_with());
    ASSERT_TRUE(extract_windows_package(zip_, *held));
    EXPECT_EQ(listing(workspace_), std::vector<fs::path>{"theirs.txt"});
    EXPECT_EQ(testing::read_file(dir_ / "moved-away" / MODULE), testing::make_pe_module());

    // A refused extraction clears the held folder, and only that one.
    ASSERT_TRUE(platform::empty_folder(*held));
    testing::write_zip(zip_, bundle_with({file_member("Echo.vst3/a.txt", "a"),
                                          file_member("Echo.vst3/A.TXT", "b")}));
    EXPECT_EQ(extract_windows_package(zip_, *held).error(), untrusted(SAME_NAME));
    EXPECT_TRUE(fs::is_empty(dir_ / "moved-away"));
    EXPECT_EQ(testing::read_file(workspace_ / "theirs.txt"), "theirs");
}

TEST_F(Extraction, WritesTheFilesWithTheirData) {
    // Data, an empty file and the module are all written with their contents, and the module gets
    // permission bits 0644.
    ASSERT_TRUE(
        extract(bundle_with({file_member("Echo.vst3/Contents/Resources/a.txt", "alpha", true),
                             file_member("Echo.vst3/Contents/Resources/b.txt", "")})));
    EXPECT_EQ(testing::read_file(workspace_ / "Echo.vst3/Contents/Resources/a.txt"), "alpha");
    EXPECT_EQ(testing::read_file(workspace_ / "Echo.vst3/Contents/Resources/b.txt"), "");
    EXPECT_EQ(testing::read_file(workspace_ / MODULE), testing::make_pe_module());
    struct stat info {};
    ASSERT_EQ(::stat((workspace_ / MODULE).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

struct LayoutCase {
    const char* name;
    std::vector<ZipMember> members;
    std::string_view message;
};

TEST_F(Extraction, BundleLayoutRules) {
    const std::string module = testing::make_pe_module();
    std::string deep = "Echo.vst3";
    // Nine numbered levels under Echo.vst3 put x.txt deeper than allowed. Eight levels pass in
    // AcceptedLayouts.
    for (int i = 1; i <= 9; ++i) deep += "/" + std::to_string(i);
    // Extraction succeeds for each row, and the refusal comes from inspect_windows_package. The
    // ".vst3" extension and "Contents" must match letter case. Any other executable is refused,
    // whatever the case of its extension, and so is a second module under x86-win.
    const LayoutCase cases[] = {
        {"readme beside the bundle", bundle_with({file_member("readme.txt", "x")}), NOT_ONE_PLUGIN},
        {"upper-case extension",
         {file_member("Echo.VST3/Contents/x86_64-win/Echo.VST3", module)},
         NOT_ONE_PLUGIN},
        {"a file, not a folder", {file_member("Echo.vst3", module)}, NOT_ONE_PLUGIN},
        {"module missing", {file_member("Echo.vst3/Contents/Resources/a.txt", "x")}, NO_MODULE},
        {"module is a folder", {folder_member(MODULE + "/")}, NO_MODULE},
        {"lower-case contents",
         {file_member("Echo.vst3/contents/x86_64-win/Echo.vst3", module)},
         NO_MODULE},
        {"extra DLL", bundle_with({file_member("Echo.vst3/Contents/Resources/extra.DLL", "x")}),
         UNEXPECTED_CODE},
        {"tool", bundle_with({file_member("Echo.vst3/tool.exe", "x")}), UNEXPECTED_CODE},
        {"second module",
         bundle_with({file_member("Echo.vst3/Contents/x86-win/Echo.vst3", module)}),
         UNEXPECTED_CODE},
        {"nine levels", bundle_with({file_member(deep + "/x.txt", "x")}), TOO_DEEP},
    };
    for (const LayoutCase& c : cases) {
        ASSERT_TRUE(extract(c.members)) << c.name;
        const auto inspected = inspect_windows_package(workspace_);
        ASSERT_FALSE(inspected) << c.name;
        EXPECT_EQ(inspected.error(), untrusted(c.message)) << c.name;
    }
}

TEST_F(Extraction, AcceptedLayouts) {
    const std::string module = testing::make_pe_module();
    std::string eight = "Echo.vst3";
    for (int i = 1; i <= 8; ++i) eight += "/" + std::to_string(i);
    // Two layouts are accepted: the module alone, and a bundle with a folder named x.vst3 plus a
    // file eight levels deep. A folder ending in .vst3 is not counted as code.
    for (const auto& members : {std::vector{file_member(MODULE, module)},
                                bundle_with({folder_member("Echo.vst3/Contents/Resources/x.vst3/"),
                                             file_member(eight + "/x.txt", "x")})}) {
        ASSERT_TRUE(extract(members));
        const auto inspected = inspect_windows_package(workspace_);
        ASSERT_TRUE(inspected) << inspected.error().message;
        EXPECT_EQ(inspected->bundle, workspace_ / "Echo.vst3");
        EXPECT_EQ(inspected->module, workspace_ / MODULE);
    }
}

TEST(BundleLayout, LinksAndNames) {
    testing::TempDir dir;
    const fs::path bundle = dir / "Echo.vst3";
    testing::write_file(bundle / "Contents/x86_64-win/Echo.vst3", "m");
    // A link anywhere inside the bundle is refused. A missing bundle and an upper-case extension
    // are not bundles, and a name that is not UTF-8 is unreadable.
    ASSERT_TRUE(check_vst3_bundle(bundle));
    fs::create_symlink("/etc/hostname", bundle / "Contents/link.txt");
    EXPECT_EQ(check_vst3_bundle(bundle).error(), untrusted(CONTAINS_LINK));

    EXPECT_EQ(check_vst3_bundle(dir / "missing.vst3").error(), untrusted(NOT_A_BUNDLE));
    fs::create_directories(dir / "Echo.VST3");
    EXPECT_EQ(check_vst3_bundle(dir / "Echo.VST3").error(), untrusted(NOT_A_BUNDLE));
    fs::create_directories(dir / "\xFF.vst3");
    EXPECT_EQ(check_vst3_bundle(dir / "\xFF.vst3").error(), untrusted(UNREADABLE_BUNDLE));

    // A link to a bundle is followed for the bundle itself, but is no package content.
    const fs::path work = dir / "work";
    fs::create_directories(work);
    fs::create_directory_symlink(bundle, work / "Echo.vst3");
    // A workspace that holds only a link to a bundle counts as having no plug-in.
    EXPECT_EQ(inspect_windows_package(work).error(), untrusted(NOT_ONE_PLUGIN));

    std::vector<fs::path> found;
    testing::write_file(dir / "x/a.Dll", "");
    testing::write_file(dir / "x/b.vst3x", "");
    testing::write_file(dir / "x/c.exe", "");
    // Collection matches ".dll" in any letter case and ".exe", but not ".vst3x". It appends to
    // `found`, which is sorted because directory order is unspecified. A starting depth of 9 is
    // already too deep, and a missing folder gives an Internal error.
    ASSERT_TRUE(collect_bundle_executables(dir / "x", 0, found));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<fs::path>{dir / "x/a.Dll", dir / "x/c.exe"}));
    EXPECT_EQ(collect_bundle_executables(dir / "x", 9, found).error(), untrusted(TOO_DEEP));
    EXPECT_EQ(collect_bundle_executables(dir / "nothing", 0, found).error().kind,
              ErrorKind::Internal);
}

// The whole check, with the module signed by the build's publisher.
class PackageCheck : public ::testing::Test {
  protected:
    // Without a root or osslsigncode the test is skipped, so root_ is present in every test body
    // below.
    void SetUp() override {
        root_ = testing::build_code_signing();
        if (!root_ || !testing::have_signing_tools())
            GTEST_SKIP() << "no code-signing root or osslsigncode";
    }
    // Lists entries beside the package whose names start with ".verify-". The tests expect none of
    // these to remain after a check.
    std::vector<fs::path> work_folders() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string().starts_with(".verify-")) found.push_back(e.path());
        return found;
    }
    std::optional<testing::CodeSigningRoot> root_;
    testing::TempDir dir_;
};

TEST_F(PackageCheck, ASignedPackagePassesAndLeavesNoWorkFolder) {
    testing::PluginPackage package;
    package.module = testing::signed_bytes(testing::make_pe_module(), "m.dll", root_->publisher);
    package.resources = {{"Contents/Resources/presets/a.txt", "preset"}};
    const fs::path zip = dir_ / "package.zip";
    testing::write_zip(zip, testing::plugin_package_members(package));
    const std::string before = testing::read_file(zip);

    const auto signer = system_package_checks().check_windows_package(zip);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, testing::expected_publisher_subject());
    EXPECT_TRUE(work_folders().empty());
    // The check must leave the package file byte for byte as it was.
    EXPECT_EQ(testing::read_file(zip), before);
}

TEST_F(PackageCheck, ConcurrentChecksOfOneZipUseTheirOwnWorkFolders) {
    testing::PluginPackage package;
    package.module = testing::signed_bytes(testing::make_pe_module(), "m.dll", root_->publisher);
    // Fifty resources of 20000 bytes give each extraction more to do while the four checks run at
    // once.
    for (int i = 0; i < 50; ++i)
        package.resources.emplace_back("Contents/Resources/r" + std::to_string(i),
                                       std::string(20000, 'r'));
    const fs::path zip = dir_ / "package.zip";
    testing::write_zip(zip, testing::plugin_package_members(package));
    // Each slot starts as an error and is written only by its own thread. Results are read after
    // every join.
    std::vector<Result<AuthenticodeSigner>> results(4, std::unexpected(HubError{}));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back(
            [&result, &zip] { result = system_package_checks().check_windows_package(zip); });
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_TRUE(result) << result.error().message;
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(PackageCheck, EveryFailureRemovesItsWorkFolder) {
    struct Case {
        const char* name;
        std::vector<ZipMember> members;
        std::string_view message;
    };
    testing::PluginPackage other;
    other.module =
        testing::signed_bytes(testing::make_pe_module(), "m.dll", root_->other_publisher);
    // The cases cover a refused signature, another publisher, a bad layout and a bad name. Each
    // one must also remove its work folder.
    const Case cases[] = {
        {"unsigned", bundle_with(), NOT_SIGNED},
        {"other publisher", testing::plugin_package_members(other),
         "That plug-in is not signed by ZORVA Works, or has been altered since it was. Nothing was "
         "installed."},
        {"layout", bundle_with({file_member("readme.txt", "x")}), NOT_ONE_PLUGIN},
        {"names", bundle_with({file_member("Echo.vst3/../x", "x")}), OUTSIDE},
    };
    for (const Case& c : cases) {
        testing::write_zip(dir_ / "package.zip", c.members);
        const auto result = system_package_checks().check_windows_package(dir_ / "package.zip");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), untrusted(c.message)) << c.name;
        EXPECT_TRUE(work_folders().empty()) << c.name;
    }
}

TEST(PackageCheckPath, APackageWithoutAFolderIsRefused) {
    // A bare file name with no folder part is refused as an Internal error.
    EXPECT_EQ(system_package_checks().check_windows_package("package.zip").error(),
              internal_error("the staged Windows package has no directory"));
}

}  // namespace
}  // namespace hub::package_checks
