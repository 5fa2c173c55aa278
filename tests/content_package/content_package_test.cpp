/*
 * Tests verify_content_package, which takes a package ZIP, an expected product slug and an
 * optional destination folder. It answers with the signed manifest and its signer, or an Untrusted
 * or Internal error. The fixture builds packages whose first entry is a signed manifest listing
 * each member's name, byte count and SHA-256. The refusal table and the concurrency and tampering
 * tests each check the error and that nothing but the destination stays in the staging folder.
 * Some tests put a meddling signature tool first on PATH to move or rewrite files while the check
 * runs. The whole suite skips when the build has no signing root or signing tools.
 */
#include "content_package/content_package.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "content_package/manifest_text.hpp"
#include "content_package/zip_fixture.hpp"
#include "install/tree_snapshot.hpp"
#include "support/code_signing.hpp"
#include "support/hub_error_printer.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace hub::content_package {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using hub::install::testing::tree_snapshot;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

// Given both for a manifest signed by another publisher and for one altered after it was signed.
const std::string NOT_SIGNED_BY_US =
    "That plug-in is not signed by ZORVA Works, or has been altered since it was. Nothing was "
    "installed.";

// One archive member as the manifest lists it: its path inside the ZIP and its exact bytes.
struct Member {
    std::string name;
    std::string data;
};

// A factory library: the marker, one stored and one deflated sample.
std::vector<Member> library() {
    // Tests refer to these by index: 0 is the marker, 1 is Kick.wav, which zipped() keeps
    // uncompressed, and 2 is the preset.
    return {{"_velmar-library.json", "{\"library\":\"factory\"}"},
            {"Samples/Kick.wav", sample_bytes(70'000, 1)},
            {"Presets/Warm.qorinpreset", sample_bytes(100, 2)}};
}

std::vector<ManifestMember> listed(const std::vector<Member>& members) {
    std::vector<ManifestMember> list;
    // Each listing is computed from the same bytes that get zipped, so an unaltered package always
    // matches its manifest.
    for (const Member& m : members) list.push_back({m.name, m.data.size(), sha256_hex(m.data)});
    return list;
}

class ContentPackageTest : public ::testing::Test {
  public:
    void SetUp() override {
        // With no signing root, GTEST_SKIP ends SetUp and the test body does not run. Every later
        // use of signing-> therefore has a value.
        signing = hub::testing::build_code_signing();
        if (!signing || !hub::testing::have_signing_tools())
            GTEST_SKIP() << "no code-signing root in this build";
    }

    // The manifest document signed by `publisher` (the expected one unless given).
    std::string sign(const std::string& document,
                     const hub::testing::Publisher* publisher = nullptr) {
        // The document is signed under the manifest's entry name, by the given publisher or else
        // by the fixture's own.
        return hub::testing::signed_bytes(document, "ZORVA-CONTENT.ps1",
                                          publisher ? *publisher : signing->publisher);
    }

    std::string signed_manifest(const std::vector<ManifestMember>& list,
                                const std::string& slug = "velmar_factory") {
        // Every manifest claims version 1.2.0; several tests read that back or replace it.
        return sign(unsigned_document(manifest_json(slug, "1.2.0", list)));
    }

    // The package: the signed manifest first, then the members (deflated unless told).
    fs::path package(const std::string& manifest, const std::vector<ZipMember>& members) {
        // Always writes to the fixture's single zip path, so each call replaces the previous
        // package; the path is returned for convenience.
        std::vector<ZipMember> all{file_member("ZORVA-CONTENT.ps1", manifest)};
        all.insert(all.end(), members.begin(), members.end());
        write_zip(zip, all);
        return zip;
    }

    std::vector<ZipMember> zipped(const std::vector<Member>& members) {
        std::vector<ZipMember> list;
        for (const Member& m : members) list.push_back(file_member(m.name, m.data, true));
        // Index 1 is switched back to stored, so the package mixes one uncompressed member with
        // deflated ones. Callers must pass at least two members.
        list[1].deflate = false;
        return list;
    }

    fs::path good_package() {
        return package(signed_manifest(listed(library())), zipped(library()));
    }

    // Everything in the staging folder but the package: work folders left behind.
    std::vector<std::string> leftovers() const {
        // Lists every entry but the package itself. The staging folder must exist, since
        // directory_iterator throws when it cannot open it.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(staging))
            if (entry.path() != zip) names.push_back(entry.path().filename());
        return names;
    }

    std::optional<hub::testing::CodeSigningRoot> signing;
    TempDir temp;
    // Declared after `temp` and initialised from it; members are initialised in declaration order,
    // so this order must stay.
    fs::path staging = temp / "staging";
    fs::path zip = staging / "package.zip";
};

TEST_F(ContentPackageTest, AVerifiedPackageNamesItsManifestAndSigner) {
    fs::create_directories(staging);
    // std::nullopt asks for a check only. Afterwards nothing may remain beside the package.
    auto verified = verify_content_package(good_package(), "velmar_factory", std::nullopt);
    ASSERT_TRUE(verified) << verified.error().message;
    EXPECT_EQ(verified->manifest.version, "1.2.0");
    EXPECT_EQ(verified->manifest.entries.size(), 3u);
    EXPECT_EQ(verified->signer.subject, hub::testing::expected_publisher_subject());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentPackageTest, ADestinationReceivesEveryMemberComplete) {
    fs::create_directories(staging);
    const fs::path destination = staging / "open-1-0";
    // With a destination, every member lands there under its ZIP path with its exact bytes, and
    // the destination is the only thing left.
    auto verified = verify_content_package(good_package(), "velmar_factory", destination);
    ASSERT_TRUE(verified) << verified.error().message;
    for (const Member& m : library()) EXPECT_EQ(read_file(destination / m.name), m.data) << m.name;
    EXPECT_EQ(leftovers(), std::vector<std::string>{"open-1-0"});
}

// A download check and an install may check one package at the same time: each works in a
// folder of its own and removes only that.
TEST_F(ContentPackageTest, ConcurrentChecksOfOnePackageKeepApart) {
    fs::create_directories(staging);
    good_package();
    auto check = [this](std::optional<fs::path> destination) {
        return verify_content_package(zip, "velmar_factory", destination);
    };
    // Three checks of one file run at once, two without a destination and one extracting. All must
    // succeed without touching each other's work folders.
    auto first = std::async(std::launch::async, check, std::nullopt);
    auto second = std::async(std::launch::async, check, staging / "open-1-0");
    auto third = std::async(std::launch::async, check, std::nullopt);
    std::vector<Result<VerifiedContent>> results;
    for (auto* result : {&first, &second, &third}) {
        results.push_back(result->get());
        EXPECT_TRUE(results.back()) << results.back().error().message;
    }
    // While the results live, only the extracting check's destination remains; the other checks
    // already removed their own folders.
    EXPECT_EQ(leftovers(), std::vector<std::string>{"open-1-0"});
    // The destination is a work folder of the check's result, and goes with it.
    results.clear();
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentPackageTest, ManifestsSignedWithWindowsLineEndsOrAByteOrderMarkVerify) {
    fs::create_directories(staging);
    const std::string json = manifest_json("velmar_factory", "1.2.0", listed(library()));
    // The same manifest is signed three ways: CRLF line ends, CRLF with a UTF-8 byte order mark,
    // and LF with the mark. Each must still yield all three entries.
    for (const std::string& document :
         {unsigned_document(json, "\r\n"), "\xEF\xBB\xBF" + unsigned_document(json, "\r\n"),
          "\xEF\xBB\xBF" + unsigned_document(json)}) {
        package(sign(document), zipped(library()));
        auto verified = verify_content_package(zip, "velmar_factory", std::nullopt);
        ASSERT_TRUE(verified) << verified.error().message;
        EXPECT_EQ(verified->manifest.entries.size(), 3u);
    }
}

// One broken-package scenario: its name, a builder that writes the package at t.zip, and the exact
// error expected.
struct Refusal {
    const char* name;
    std::function<void(ContentPackageTest&)> make;
    HubError error;
};

// Every row in the refusal table expects the Untrusted kind.
HubError untrusted(std::string text) { return hub_error(ErrorKind::Untrusted, text); }

// A package whose manifest lists the library as signed, with `change` applied to its members.
std::function<void(ContentPackageTest&)> members_changed(
    std::function<void(std::vector<ZipMember>&)> change) {
    // The closure copies `change` so it outlives the call that built it. The manifest still lists
    // the unchanged library, so any change to the members is a mismatch against it.
    return [change](ContentPackageTest& t) {
        auto members = t.zipped(library());
        change(members);
        t.package(t.signed_manifest(listed(library())), members);
    };
}

std::vector<Refusal> refusals() {
    using T = ContentPackageTest;
    return {
        {"not a ZIP", [](T& t) { write_file(t.zip, "plain text, no archive"); },
         untrusted("The content download is not a readable ZIP.")},
        {"one entry", [](T& t) { t.package(t.signed_manifest(listed(library())), {}); },
         untrusted("Unexpected content file count.")},
        {"no manifest", [](T& t) { write_zip(t.zip, t.zipped(library())); },
         untrusted("The content package has no publisher-signed manifest.")},
        {"manifest in another case",
         [](T& t) {
             // The manifest's entry name is matched case-sensitively, so a lower-case name counts
             // as no manifest at all.
             auto members = t.zipped(library());
             members.insert(members.begin(),
                            file_member("zorva-content.ps1", t.signed_manifest(listed(library()))));
             write_zip(t.zip, members);
         },
         untrusted("The content package has no publisher-signed manifest.")},
        {"manifest with a damaged local header",
         [](T& t) {
             // The package is written whole, then the manifest entry's local header is damaged;
             // this is reported the same as having no manifest.
             t.package(t.signed_manifest(listed(library())), t.zipped(library()));
             break_local_header(t.zip, "ZORVA-CONTENT.ps1");
         },
         untrusted("The content package has no publisher-signed manifest.")},
        {"manifest encrypted",
         [](T& t) {
             auto members = t.zipped(library());
             ZipMember manifest =
                 file_member("ZORVA-CONTENT.ps1", t.signed_manifest(listed(library())));
             // Bit 0 of a ZIP entry's general-purpose flags marks it as encrypted.
             manifest.flags |= 1;
             members.insert(members.begin(), manifest);
             write_zip(t.zip, members);
         },
         untrusted("Invalid signed content manifest.")},
        {"manifest a link",
         [](T& t) {
             auto members = t.zipped(library());
             ZipMember manifest =
                 file_member("ZORVA-CONTENT.ps1", t.signed_manifest(listed(library())));
             // The upper 16 bits of the external attributes hold the Unix mode; 0120777 is a
             // symbolic link with every permission bit set.
             manifest.external_attributes = 0120777u << 16;
             members.insert(members.begin(), manifest);
             write_zip(t.zip, members);
         },
         untrusted("Invalid signed content manifest.")},
        {"manifest above 16 MiB",
         [](T& t) {
             auto members = t.zipped(library());
             ZipMember manifest =
                 file_member("ZORVA-CONTENT.ps1", std::string(16'777'217, '#'), true);
             members.insert(members.begin(), manifest);
             write_zip(t.zip, members);
         },
         untrusted("Invalid signed content manifest.")},
        {"manifest longer than declared",
         [](T& t) {
             const std::string manifest = t.signed_manifest(listed(library()));
             auto members = t.zipped(library());
             ZipMember entry = file_member("ZORVA-CONTENT.ps1", manifest, true);
             // The entry declares one byte fewer than the manifest really holds, so its data runs
             // past its declared size.
             entry.declared_size = static_cast<std::uint32_t>(manifest.size() - 1);
             members.insert(members.begin(), entry);
             write_zip(t.zip, members);
         },
         untrusted("Oversized content manifest.")},
        {"manifest unsigned",
         [](T& t) {
             // A manifest with no signature gets the unsigned Windows plug-in message.
             t.package(
                 unsigned_document(manifest_json("velmar_factory", "1.2.0", listed(library()))),
                 t.zipped(library()));
         },
         untrusted("That Windows plug-in is not signed.")},
        {"manifest of another publisher",
         [](T& t) {
             // A valid signature, but by the fixture's other publisher.
             t.package(t.sign(unsigned_document(
                                  manifest_json("velmar_factory", "1.2.0", listed(library()))),
                              &t.signing->other_publisher),
                       t.zipped(library()));
         },
         untrusted(NOT_SIGNED_BY_US)},
        {"manifest altered after signing",
         [](T& t) {
             std::string manifest = t.signed_manifest(listed(library()));
             // Changing the version after signing invalidates the signature; the error is the one
             // a foreign publisher gets.
             manifest.replace(manifest.find("1.2.0"), 5, "1.2.1");
             t.package(manifest, t.zipped(library()));
         },
         untrusted(NOT_SIGNED_BY_US)},
        {"manifest of another product",
         [](T& t) {
             // Correctly signed, but the manifest names a different slug from the one verification
             // is given.
             t.package(t.signed_manifest(listed(library()), "velmar_extra"), t.zipped(library()));
         },
         untrusted("The signed content manifest does not describe this product.")},
        {"an extra member", members_changed([](auto& members) {
             // A member the manifest does not list, appended after all the listed ones.
             members.push_back(file_member("Samples/Extra.wav", "extra", true));
         }),
         untrusted("Unsigned extra files in the content archive.")},
        {"one extra and one missing", members_changed([](auto& members) {
             // Here the member count still matches the manifest, unlike the row above. The error
             // names an unsigned member instead of extra files.
             members[2] = file_member("Samples/Extra.wav", "extra", true);
         }),
         untrusted("Unsigned content archive member.")},
        {"a name in another case",
         members_changed([](auto& members) { members[1].name = "samples/kick.wav"; }),
         untrusted("Unsigned content archive member.")},
        {"names equal but for case", members_changed([](auto& members) {
             // Two names that differ only in case count as duplicates, not as an unlisted member.
             members[2] = file_member("SAMPLES/KICK.WAV", library()[1].data, true);
         }),
         untrusted("Duplicate, linked, encrypted or directory content member.")},
        {"a member with a damaged local header",
         [](T& t) {
             t.package(t.signed_manifest(listed(library())), t.zipped(library()));
             // This time a member's local header is damaged rather than the manifest's, and it is
             // reported as a damaged directory.
             break_local_header(t.zip, "Presets/Warm.qorinpreset");
         },
         untrusted("Damaged content ZIP directory.")},
        {"a member that is a link",
         members_changed([](auto& members) { members[2].external_attributes = 0120777u << 16; }),
         untrusted("Duplicate, linked, encrypted or directory content member.")},
        {"an encrypted member", members_changed([](auto& members) { members[2].flags |= 1; }),
         untrusted("Duplicate, linked, encrypted or directory content member.")},
        {"a folder entry", members_changed([](auto& members) {
             // A directory entry in place of the preset.
             members[2] = hub::testing::folder_member("Presets/");
         }),
         untrusted("Duplicate, linked, encrypted or directory content member.")},
        {"a name climbing out",
         members_changed([](auto& members) { members[2].name = "../Warm.qorinpreset"; }),
         untrusted("That Windows download contains a path outside its plug-in bundle.")},
        {"declared size not the signed size",
         [](T& t) {
             // One byte moves from the marker's listed size to Kick.wav's. The listed sizes keep
             // their sum, and each of the two is off by one.
             auto list = listed(library());
             list[1].bytes += 1;
             list[0].bytes -= 1;
             t.package(t.signed_manifest(list), t.zipped(library()));
         },
         untrusted("Content member size mismatch.")},
        {"data changed after signing, CRC-32 left",
         [](T& t) {
             t.package(t.signed_manifest(listed(library())), t.zipped(library()));
             // One data byte is flipped after zipping while the entry's CRC-32 stays. The
             // archive's own check fails and reports a damaged payload, not a checksum mismatch.
             flip_data_byte(t.zip, "Samples/Kick.wav");
         },
         untrusted("Damaged content payload.")},
        {"data replaced after signing",
         members_changed([](auto& members) { members[1].data = sample_bytes(70'000, 9); }),
         untrusted("Content does not match its publisher-signed checksum.")},
        {"data running past its declared size",
         [](T& t) {
             // The manifest signs only the first 40,000 bytes of Kick.wav. The zipped entry, now
             // deflated, holds all 70,000 while declaring 40,000, so it expands past the signed
             // size.
             auto members = library();
             const std::uint32_t declared = 40'000;
             members[1].data.resize(declared);
             auto zipped = t.zipped(library());
             zipped[1].deflate = true;
             zipped[1].declared_size = declared;
             t.package(t.signed_manifest(listed(members)), zipped);
         },
         untrusted("Content expanded past its signed size.")},
    };
}

// Members are hashed several at a time, yet the failure reported is that of the first failing
// member in entry order: a large damaged member before a later small one whose data is wrong,
// and before a later one that is not listed at all.
TEST_F(ContentPackageTest, OfSeveralFailingMembersTheFirstInOrderIsReported) {
    fs::create_directories(staging);
    std::vector<Member> members = library();
    // 8 << 20 is 8 MiB, so this member takes far longer to hash than the small preset behind it.
    members[1].data = sample_bytes(8 << 20, 3);
    const auto later_wrong_data = [](std::vector<ZipMember>& z) { z[2].data = "other"; };
    const auto later_unlisted = [](std::vector<ZipMember>& z) { z[2].name = "Presets/Cold.x"; };
    for (const auto& spoil : {std::function<void(std::vector<ZipMember>&)>(later_wrong_data),
                              std::function<void(std::vector<ZipMember>&)>(later_unlisted)}) {
        std::vector<ZipMember> entries = zipped(members);
        spoil(entries);
        package(signed_manifest(listed(members)), entries);
        // The flip comes after spoil and after the package is written, so member 1 is damaged in
        // both runs.
        flip_data_byte(zip, "Samples/Kick.wav");
        auto verified = verify_content_package(zip, "velmar_factory", staging / "open-1-0");
        ASSERT_FALSE(verified);
        // Member 1's damaged payload is reported over either later fault, whichever finishes
        // first.
        EXPECT_EQ(verified.error(), untrusted("Damaged content payload."));
        // Even with a destination requested, a failure leaves nothing behind.
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ContentPackageTest, RefusesEveryBrokenPackageAndLeavesNothingBehind) {
    for (const Refusal& refusal : refusals()) {
        // Each row starts from an empty staging folder before its builder writes the package.
        fs::remove_all(staging);
        fs::create_directories(staging);
        refusal.make(*this);
        // The package's bytes are kept to show that a failing check never writes to the package.
        const std::string before = read_file(zip);
        // Each refusal runs twice, without and with a destination, and must give the same error
        // and leave nothing.
        for (const bool with_destination : {false, true}) {
            const fs::path destination = staging / "open-1-0";
            auto verified = verify_content_package(
                zip, "velmar_factory",
                with_destination ? std::optional(destination) : std::nullopt);
            ASSERT_FALSE(verified) << refusal.name;
            EXPECT_EQ(verified.error(), refusal.error) << refusal.name;
            EXPECT_TRUE(leftovers().empty()) << refusal.name;
            EXPECT_EQ(read_file(zip), before) << refusal.name;
        }
    }
}

TEST_F(ContentPackageTest, AMissingPackageIsAnInternalError) {
    // No staging folder is created. A missing file comes back as the system's error through
    // internal_error, not as an untrusted package.
    auto verified = verify_content_package(temp / "absent.zip", "velmar_factory", std::nullopt);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), internal_error("No such file or directory (os error 2)"));
}

TEST_F(ContentPackageTest, APackageNamedWithoutItsFolderIsRefused) {
    fs::create_directories(staging);
    good_package();
    const fs::path before = fs::current_path();
    fs::current_path(staging);
    // A bare file name has an empty parent path; the check refuses it although the file exists in
    // the working folder.
    auto verified = verify_content_package("package.zip", "velmar_factory", std::nullopt);
    // The working folder is restored before any assertion, so a failed ASSERT cannot leave the
    // process inside staging.
    fs::current_path(before);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), untrusted("Missing content staging directory."));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentPackageTest, AnExistingDestinationIsRefusedOnceEveryMemberWasChecked) {
    fs::create_directories(staging);
    const fs::path destination = staging / "open-1-0";
    // write_file makes the destination exist, with a file of someone else's in it.
    write_file(destination / "mine.txt", "mine");
    auto verified = verify_content_package(good_package(), "velmar_factory", destination);
    ASSERT_FALSE(verified);
    // The existing folder is refused with an Internal error, not an Untrusted one.
    EXPECT_EQ(verified.error(), internal_error("Content workspace already exists."));
    // The folder and its file are left as they were.
    EXPECT_EQ(hub::testing::read_file(destination / "mine.txt"), "mine");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"open-1-0"});
}

TEST_F(ContentPackageTest, AManifestThatIsNotUtf8IsRefused) {
    fs::create_directories(staging);
    std::string json = manifest_json("velmar_factory", "1.2.0", listed(library()));
    // A key made of one byte that never occurs in UTF-8 goes right after the opening brace. The
    // JSON stays otherwise well formed and the document is then signed, so only the encoding is at
    // fault.
    json.insert(1, "\"\xff\":0,");
    package(sign(unsigned_document(json)), zipped(library()));
    auto verified = verify_content_package(zip, "velmar_factory", std::nullopt);
    ASSERT_FALSE(verified);
    // Only the kind is fixed here: Internal, not Untrusted.
    EXPECT_EQ(verified.error().kind, ErrorKind::Internal);
    EXPECT_TRUE(leftovers().empty());
}

// Another program moves the check's work folder away while the signature is judged and puts a
// folder of its own at the name, or a link to one; it holds entries of the names the check makes.
// Nothing reaches that folder: the check goes on in the folder it holds.
TEST_F(ContentPackageTest, WhatIsPutAtTheWorkFolderNameMidwayIsNeitherWrittenNorRead) {
    // Run once with their folder put at the work folder's name and once with a link to that
    // folder.
    for (const bool as_link : {false, true}) {
        SCOPED_TRACE(as_link ? "a link" : "a folder");
        fs::remove_all(temp / "run");
        fs::remove_all(staging);
        fs::create_directories(staging);
        good_package();
        const fs::path theirs = temp / "run" / "theirs";
        // Their folder holds files with the names the check writes, so any write or read through
        // the name would touch them.
        write_file(theirs / "payload", "their payload");
        write_file(theirs / "ZORVA-CONTENT.ps1", "their script");
        // Snapshot taken so the end of the test can show their files unchanged.
        const std::string before = tree_snapshot(theirs);
        const fs::path link = temp / "run" / "link";
        if (as_link) fs::create_directory_symlink(theirs, link);
        const fs::path moved = temp / "run" / "moved";
        fs::create_directories(temp / "run" / "tools");
        // PATH points at a folder whose signature tool moves the check's work folder to `moved`
        // and puts their folder, or the link, at its name while it runs.
        hub::testing::Environment env(
            {{"PATH", hub::testing::meddling_signature_tool(
                          temp / "run" / "tools",
                          hub::testing::replace_checked_folder(moved, as_link ? link : theirs))}});

        const fs::path destination = staging / "open-1-0";
        auto verified = verify_content_package(zip, "velmar_factory", destination);
        // The check still succeeds and extracts every member, because it goes on in the folder it
        // already holds.
        ASSERT_TRUE(verified) << verified.error().message;
        for (const Member& m : library())
            EXPECT_EQ(read_file(destination / m.name), m.data) << m.name;
        // Their folder stands at the work folder's name (or is reached through the link there).
        std::vector<std::string> names = leftovers();
        std::erase(names, "open-1-0");
        ASSERT_EQ(names.size(), 1u);
        // The only entry left besides the destination is the foreign folder or link, at the work
        // folder's name.
        EXPECT_TRUE(names.front().starts_with(".content-check-"));
        EXPECT_EQ(tree_snapshot(as_link ? theirs : staging / names.front()), before);
        // The folder held went where it was moved, with nothing but the extracted manifest.
        EXPECT_EQ(hub::testing::names_in(moved), std::vector<std::string>{"ZORVA-CONTENT.ps1"});
    }
}

// The extracted manifest is judged by its path, and its text is read afterwards: another program
// that puts a signed document of its own at that name just before the tool reads it, or rewrites
// the judged file in place (the same file, other bytes) once the tool has read it, does not get
// an altered manifest accepted.
TEST_F(ContentPackageTest, AManifestSwappedOrRewrittenAroundTheVerdictIsRefused) {
    const std::string good = signed_manifest(listed(library()));
    std::string altered = good;
    // The same signed bytes with the version changed, which breaks the signature.
    altered.replace(altered.find("1.2.0"), 5, "1.2.1");
    write_file(temp / "good.ps1", good);
    write_file(temp / "altered.ps1", altered);
    struct Case {
        const char* name;
        // The manifest actually zipped into the package for this case.
        const std::string& packaged;
        std::string before;      // shell text run before the tool reads the file
        std::string afterwards;  // and once it has come to its verdict
    };
    const std::vector<Case> cases{
        {"a signed document put at the name first", altered,
         "cp '" + (temp / "good.ps1").string() +
             "' \"$ZORVA_VERIFY_TARGET.new\"\n"
             "mv \"$ZORVA_VERIFY_TARGET.new\" \"$ZORVA_VERIFY_TARGET\"",
         ""},
        {"the judged file rewritten in place afterwards", good, ":",
         "cat '" + (temp / "altered.ps1").string() + "' > \"$ZORVA_VERIFY_TARGET\""},
    };
    for (const Case& c : cases) {
        for (const bool with_destination : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_destination ? ", with a destination" : ""));
            fs::remove_all(temp / "tools");
            fs::remove_all(staging);
            fs::create_directories(staging);
            fs::create_directories(temp / "tools");
            package(c.packaged, zipped(library()));
            // The meddling tool runs `before`, judges its target, then runs `afterwards`.
            hub::testing::Environment env({{"PATH", hub::testing::meddling_signature_tool(
                                                        temp / "tools", c.before, c.afterwards)}});
            auto verified = verify_content_package(
                zip, "velmar_factory",
                with_destination ? std::optional(staging / "open-1-0") : std::nullopt);
            // The message is built only if the assertion fails, that is when a manifest was
            // accepted, so it shows the version that got through.
            ASSERT_FALSE(verified) << verified->manifest.version;
            // Both tamperings, with or without a destination, end in the same Internal error.
            EXPECT_EQ(
                verified.error(),
                internal_error("the extracted content manifest was replaced during its signature "
                               "check"));
            EXPECT_TRUE(leftovers().empty());
        }
    }
}

}  // namespace
}  // namespace hub::content_package
