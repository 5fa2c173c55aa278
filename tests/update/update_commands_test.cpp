// check_hub_update and install_hub_update through hub-invoke against the stand-in service over
// TLS: the release feed and the installer come from the stand-in, the installer is signed at test
// time, and a successful update really starts it and ends the driver with exit code 0.

#include <gtest/gtest.h>

#include "signing.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/patience.hpp"
#include "support/standin_service.hpp"
#include "support/temp_dir.hpp"

namespace hub::update_test {
namespace {

using devservice_test::DevService;
using devservice_test::Json;
using hub::testing::read_file;
using hub::testing::request;
using hub::testing::TempDir;
using hub::testing::write_file;

// The object key that serve maps to installer.sh. INSTALLER_PATH is the URL path that object is
// fetched under, and installer_downloads counts requests to that path.
constexpr const char* INSTALLER_OBJECT = "hub-releases/ZORVA-Hub_0.2.0_linux-x86_64.sh";
constexpr const char* INSTALLER_PATH =
    "/storage/v1/object/public/hub-releases/ZORVA-Hub_0.2.0_linux-x86_64.sh";
// Records its arguments in the folder the test names, as the stand-in's own installer does.
constexpr const char* INSTALLER =
    "#!/bin/sh\nmkdir -p \"$HUB_DEV_UPDATE_MARKER_DIR\" && printf '%s\\n' \"$*\" "
    ">\"$HUB_DEV_UPDATE_MARKER_DIR/ran.tmp\" && "
    "mv \"$HUB_DEV_UPDATE_MARKER_DIR/ran.tmp\" \"$HUB_DEV_UPDATE_MARKER_DIR/installer-ran\"\n";

// The notes the default Feed publishes; check_answer expects them back unchanged.
constexpr const char* NOTES = "Faster downloads.";
// Builds the exact line hub-invoke prints for check_hub_update. current_version is always 0.1.11,
// and a missing version or missing notes become JSON null, as in an answer that offers nothing.
std::string check_answer(bool available, const char* version = nullptr,
                         const char* notes = nullptr) {
    Json answer{{"available", available},
                {"current_version", "0.1.11"},
                {"new_version", version ? Json(version) : Json(nullptr)},
                {"notes", notes ? Json(notes) : Json(nullptr)}};
    return "ok " + answer.dump();
}
// Builds the exact line for a refused call: "reject " followed by the kind and message as one JSON
// object.
std::string rejected(const char* kind, const std::string& message) {
    return "reject " + Json{{"kind", kind}, {"message", message}}.dump();
}

// One release feed. The defaults describe 0.2.0, signed with the build's key over exactly the
// bytes served, with an entry for both platforms and the installer available at the default
// origin.
struct Feed {
    std::string version = "0.2.0";
    std::optional<std::string> notes = NOTES;
    // When false, only the windows-x86_64 entry is published, so looking up this platform fails.
    bool linux_entry = true;
    std::string installer = INSTALLER;     // what the stand-in serves
    std::string signed_bytes = INSTALLER;  // what the signature was made over
    bool foreign_key = false;              // signed with a key the build does not trust
    // When false, the installer object is not published, so fetching it is answered 404.
    bool serve_installer = true;
    std::string installer_url = std::string(devservice_test::ORIGIN) + INSTALLER_PATH;
};

class UpdateCommands : public ::testing::Test {
  protected:
    // Starts the stand-in with a feed as described.
    void serve(const Feed& feed) {
        // The signature covers signed_bytes, not installer, so a case can make the two differ and
        // leave the served bytes unverifiable.
        write_file(work_ / "signed", feed.signed_bytes);
        // A foreign key is a fresh pair made in work_, which the build does not trust. Otherwise
        // the build's own key signs.
        const KeyPair key = feed.foreign_key ? make_key(work_ / "foreign") : build_key();
        Json entry{{"url", feed.installer_url},
                   {"signature", sign_for_feed(key, work_ / "signed")}};
        // Both platform entries share one URL and one signature. The Windows entry is always
        // present.
        Json platforms{{"windows-x86_64", entry}};
        if (feed.linux_entry) platforms["linux-x86_64"] = entry;
        Json body{{"version", feed.version},
                  {"pub_date", "2025-07-01T00:00:00Z"},
                  {"platforms", platforms}};
        // Notes are left out of the feed entirely when unset.
        if (feed.notes) body["notes"] = *feed.notes;
        Json seed{{"update_feed", body}};
        std::map<std::string, std::string> files;
        if (feed.serve_installer) {
            // public_objects maps an object key to a name in files, and files holds that name's
            // bytes.
            seed["public_objects"] = Json{{INSTALLER_OBJECT, "installer.sh"}};
            files["installer.sh"] = feed.installer;
        }
        // Replacing service_ destroys any earlier DevService. invoke then takes the port from the
        // new one.
        service_ = std::make_unique<DevService>(seed, files);
    }

    hub::testing::InvokeRun invoke(const std::vector<std::string>& lines,
                                   std::map<std::string, std::optional<std::string>> env = {}) {
        // HOME, the XDG folders and TMPDIR all point into home_, so a run writes under it. With no
        // service, the port is one nothing listens on. HUB_DEV_UPDATER_PUBKEY gets no value unless
        // a test passes one, and the passing tests expect the build's own key to be trusted.
        std::map<std::string, std::optional<std::string>> all{
            {"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"TMPDIR", (home_ / "tmp").string()},
            {"HUB_DEV_SERVICE_PORT", std::to_string(service_ ? service_->port() : closed_port())},
            {"HUB_DEV_UPDATE_MARKER_DIR", marker_dir().string()},
            {"HUB_DEV_UPDATER_PUBKEY", std::nullopt},
        };
        // The default temporary folder is created even when a test points TMPDIR elsewhere through
        // env.
        std::filesystem::create_directories(home_ / "tmp");
        // Entries the caller passes replace the defaults key by key.
        for (auto& [k, v] : env) all[k] = v;
        return hub::testing::run_hub_invoke(lines, {.env = all});
    }

    fs::path marker_dir() const { return home_ / "marker"; }
    fs::path marker() const { return marker_dir() / "installer-ran"; }

    // The stand-in's log of requests for the installer.
    std::size_t installer_downloads() const {
        auto log = service_->admin("GET", "/__admin/requests").json();
        std::size_t n = 0;
        // Only paths exactly equal to INSTALLER_PATH count. An entry without a path reads as empty
        // and never matches, and each comparison adds 0 or 1.
        for (const auto& r : log) n += r.value("path", "") == INSTALLER_PATH;
        return n;
    }

    // A loopback port on which nothing listens.
    static int closed_port() {
        // A DevService is started only to learn a port, then stopped, so nothing listens on that
        // port afterwards.
        DevService gone(Json{{"update_feed", nullptr}}, {});
        const int port = gone.port();
        gone.stop();
        return port;
    }

    // Waits for the detached installer to leave its mark; the run is long over by then or never.
    bool installer_ran() const {
        // eventually retries the check. false means the marker never appeared within its patience.
        return hub::testing::eventually([&] { return fs::exists(marker()); });
    }

    // home_ is the home of the hub-invoke run. work_ holds test-side files such as the signed
    // bytes and foreign keys.
    TempDir home_;
    TempDir work_;
    std::unique_ptr<DevService> service_;
};

TEST_F(UpdateCommands, ANewerReleaseIsOfferedWithItsVersionAndNotes) {
    // The default feed offers 0.2.0 over the current 0.1.11. The second serve drops notes, so the
    // answer carries null notes.
    serve({});
    auto run = invoke({request("check_hub_update")});
    EXPECT_EQ(run.answer(1), check_answer(true, "0.2.0", NOTES)) << run.err;

    serve({.notes = std::nullopt});
    run = invoke({request("check_hub_update")});
    EXPECT_EQ(run.answer(1), check_answer(true, "0.2.0"));
}

TEST_F(UpdateCommands, AnEqualOrOlderReleaseIsNotOfferedNorDownloaded) {
    // Each version is at most 0.1.11 in semver order. A pre-release of 0.1.11 ranks below 0.1.11
    // itself, and v0.0.9 exercises the prefix.
    for (const char* version : {"0.1.11", "0.1.10", "0.1.11-rc.1", "v0.0.9"}) {
        serve({.version = version});
        auto run = invoke({request("check_hub_update"), request("install_hub_update")});
        EXPECT_EQ(run.answer(1), check_answer(false)) << version;
        EXPECT_EQ(run.answer(2), "ok null") << version;
        EXPECT_EQ(run.exit_code, 0);
        // serve makes a new service on each pass, so this count covers the current version only.
        EXPECT_EQ(installer_downloads(), 0u) << version;
    }
}

TEST_F(UpdateCommands, ANewerReleaseWithoutAnEntryForThisPlatformFailsTheCheck) {
    // With no linux-x86_64 entry, both commands fail as offline. Each has its own lead-in and
    // shares the same feed detail.
    serve({.linux_entry = false});
    auto run = invoke({request("check_hub_update"), request("install_hub_update")});
    EXPECT_EQ(
        run.answer(1),
        rejected(
            "offline",
            "Could not check for a newer Hub (the release feed has no entry for linux-x86_64)."));
    EXPECT_EQ(run.answer(2), rejected("offline",
                                      "Could not reach the update service (the release feed has no "
                                      "entry for linux-x86_64)."));
}

TEST_F(UpdateCommands, FeedFaultsAreReportedWithTheUpdatersDescription) {
    // No feed published: the stand-in answers 404.
    service_ = std::make_unique<DevService>(Json{{"update_feed", nullptr}},
                                            std::map<std::string, std::string>{});
    // An update_feed of null publishes no feed, so both calls see status 404.
    auto run = invoke({request("check_hub_update"), request("install_hub_update")});
    EXPECT_EQ(
        run.answer(1),
        rejected(
            "offline",
            "Could not check for a newer Hub (the release feed was answered with status 404)."));
    EXPECT_EQ(
        run.answer(2),
        rejected(
            "offline",
            "Could not reach the update service (the release feed was answered with status 404)."));

    // A feed that is not JSON.
    service_ = std::make_unique<DevService>(
        Json{{"public_objects", {{"hub-releases/latest.json", "feed.html"}}}},
        std::map<std::string, std::string>{{"feed.html", "<html>maintenance</html>"}});
    // Only the start is compared, because the JSON parser's own message follows it.
    run = invoke({request("check_hub_update")});
    const std::string unreadable =
        R"(reject {"kind":"offline","message":"Could not check for a newer Hub (the release feed is not JSON: )";
    EXPECT_EQ(run.answer(1).substr(0, unreadable.size()), unreadable) << run.answer(1);

    // Nothing listens at all.
    service_.reset();
    // With service_ reset, invoke falls back to closed_port, so downloading the feed fails at
    // connecting.
    run = invoke({request("check_hub_update"), request("install_hub_update")});
    const std::string check_prefix =
        R"(reject {"kind":"offline","message":"Could not check for a newer Hub (could not download the release feed: )";
    const std::string install_prefix =
        R"(reject {"kind":"offline","message":"Could not reach the update service (could not download the release feed: )";
    EXPECT_EQ(run.answer(1).substr(0, check_prefix.size()), check_prefix) << run.answer(1);
    EXPECT_EQ(run.answer(2).substr(0, install_prefix.size()), install_prefix) << run.answer(2);
}

TEST_F(UpdateCommands, AnInstallerThatDoesNotProveItsSignatureIsNeverStarted) {
    struct Case {
        const char* name;
        Feed feed;
        std::string detail;
    };
    // Appending a shell comment changes the bytes without changing what the script does, so only
    // the signature check can notice.
    const std::string other = std::string(INSTALLER) + "# changed\n";
    const std::vector<Case> cases = {
        {"tampered installer",
         {.installer = other},
         "the installer's signature is not valid: the signature does not verify against the public "
         "key"},
        {"signature of another file",
         {.signed_bytes = other},
         "the installer's signature is not valid: the signature does not verify against the public "
         "key"},
        {"installer missing",
         {.serve_installer = false},
         "the installer was answered with status 404"},
    };
    for (const Case& c : cases) {
        serve(c.feed);
        // install runs first and check second, so a normal check answer proves the process
        // survived the refusal.
        auto run = invoke({request("install_hub_update"), request("check_hub_update")});
        EXPECT_EQ(run.answer(1),
                  rejected("server", "The update could not be installed (" + c.detail + ")."))
            << c.name;
        // The application goes on: later commands are answered and the driver ends normally.
        EXPECT_EQ(run.answer(2), check_answer(true, "0.2.0", NOTES)) << c.name;
        EXPECT_EQ(run.exit_code, 0) << c.name;
        // The marker is checked at once rather than with installer_ran, because a refused
        // installer is never started and would never write it.
        EXPECT_FALSE(fs::exists(marker())) << c.name;
    }
}

// The installer's address comes from the feed: user information in it is never sent as
// credentials, and a failed download names neither it nor the query.
TEST_F(UpdateCommands, AnInstallerAddressWithUserInformationIsFetchedWithoutIt) {
    // The link carries user information, a query and a fragment. None of them may appear in the
    // answer or be sent as an authorization header.
    const std::string link = std::string("https://user:secret@") + devservice_test::HOST +
                             INSTALLER_PATH + "?token=abc#x";
    struct Case {
        const char* name;
        Feed feed;
        Json fault;
        std::string detail;  // its beginning
    };
    const std::vector<Case> cases = {
        {"installer missing",
         {.serve_installer = false, .installer_url = link},
         nullptr,
         "the installer was answered with status 404"},
        {"installer cut short",
         {.installer_url = link},
         {{"method", "GET"}, {"path", INSTALLER_PATH}, {"cut_after_bytes", 10}},
         "could not download the installer: "},
    };
    for (const Case& c : cases) {
        serve(c.feed);
        // A null fault means nothing is injected. The other case has the service cut its installer
        // reply after 10 bytes.
        if (!c.fault.is_null()) {
            ASSERT_EQ(service_->admin("POST", "/__admin/fault", c.fault).status, 200) << c.name;
        }
        auto run = invoke({request("install_hub_update")});
        const std::string answer = run.answer(1);
        const std::string start =
            R"(reject {"kind":"server","message":"The update could not be installed ()" + c.detail;
        EXPECT_TRUE(answer.starts_with(start)) << c.name << ": " << answer;
        for (const char* secret : {"secret", "token", "abc"})
            EXPECT_EQ(answer.find(secret), std::string::npos) << c.name << ": " << answer;
        // Both cases reach the service exactly once for the installer, so the failure happens
        // after fetching starts.
        EXPECT_EQ(installer_downloads(), 1u) << c.name;
        // Every logged request, the feed's included, must lack an authorization header.
        for (const auto& r : service_->admin("GET", "/__admin/requests").json())
            EXPECT_FALSE(r["headers"].contains("authorization")) << c.name << ": " << r.dump();
    }
}

TEST_F(UpdateCommands, AnInstallerSignedWithAnotherKeyIsRefused) {
    serve({.foreign_key = true});
    auto run = invoke({request("install_hub_update")});
    const std::string prefix =
        R"(reject {"kind":"server","message":"The update could not be installed (the installer's signature is not valid: the signature was made with another key (key id )";
    // The key id differs with each fresh key, so only the text before it is compared.
    EXPECT_EQ(run.answer(1).substr(0, prefix.size()), prefix) << run.answer(1);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(UpdateCommands, ABuildWithoutAPublicKeyCannotCheck) {
    // A valid feed is served first, so the refusal can come only from the key.
    serve({});
    for (const char* key : {"", "bm90IGEga2V5"}) {
        auto run = invoke({request("check_hub_update"), request("install_hub_update")},
                          {{"HUB_DEV_UPDATER_PUBKEY", key}});
        // An empty value means the build has no key. Any other value here must be refused as not a
        // minisign public key.
        const std::string detail = *key ? "the updater's public key is not a minisign public key"
                                        : "this build has no public key for checking updates";
        EXPECT_EQ(run.answer(1), rejected("server", "Update checking is unavailable: " + detail));
        EXPECT_EQ(run.answer(2), rejected("server", "Update checking is unavailable: " + detail));
    }
    // This count is taken after both keys are tried, so neither run may fetch the installer.
    EXPECT_EQ(installer_downloads(), 0u);
}

TEST_F(UpdateCommands, ASignedInstallerIsStartedDetachedInPassiveModeAndTheProcessEnds) {
    serve({});
    auto run = invoke({request("install_hub_update")});
    // A successful install ends the driver with exit code 0 before it answers. The detached
    // installer is then awaited through its marker.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The call is never answered: the process ended inside it.
    EXPECT_EQ(run.answer(1), "");
    ASSERT_TRUE(installer_ran());
    // The only argument the installer receives is --passive.
    EXPECT_EQ(read_file(marker()), "--passive\n");
    EXPECT_EQ(installer_downloads(), 1u);
}

TEST_F(UpdateCommands, ASignedFileThatCannotBeStartedLeavesTheApplicationRunning) {
    // Signed, so it passes the check, but it is no program this system can start.
    const std::string not_a_program = "MZ\x90 not a program for this system\n";
    // The same bytes are served and signed, so verification passes and the failure comes from
    // starting the file.
    serve({.installer = not_a_program, .signed_bytes = not_a_program});
    auto run = invoke({request("install_hub_update"), request("check_hub_update")});
    EXPECT_EQ(
        run.answer(1),
        rejected("server",
                 "The update could not be installed (could not start the installer: Exec format "
                 "error (os error 8))."));
    EXPECT_EQ(run.answer(2), check_answer(true, "0.2.0", NOTES));
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(UpdateCommands, AnInstallerThatCannotBeWrittenLeavesTheApplicationRunning) {
    serve({});
    // The temporary folder's place is taken by a file.
    write_file(work_ / "not-a-folder", "");
    // TMPDIR names a plain file, so writing the installer beneath it fails.
    auto run =
        invoke({request("install_hub_update")}, {{"TMPDIR", (work_ / "not-a-folder").string()}});
    EXPECT_EQ(run.answer(1),
              rejected("server",
                       "The update could not be installed (could not write the installer: Not a "
                       "directory (os error 20))."));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(UpdateCommands, TheDefaultSeedOffersASignedNewerHubWhoseInstallerRecordsThatItRan) {
    // The seed scripts/run serves, with the release files the build made.
    auto seed = Json::parse(read_file(DEVSERVICE_DEFAULT_SEED));
    seed["files_dir"] = DEVSERVICE_FILES_DIR;
    service_ = std::make_unique<DevService>(seed, std::map<std::string, std::string>{});
    auto run = invoke({request("check_hub_update")});
    // The expected notes are read from the seed itself, so the test follows whatever the seed
    // publishes.
    const std::string notes = seed["update_feed"]["notes"];
    EXPECT_EQ(run.answer(1), check_answer(true, "0.2.0", notes.c_str()));

    run = invoke({request("install_hub_update")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.answer(1), "");
    ASSERT_TRUE(installer_ran());
    // The built installer writes its own sentence around the arguments, unlike INSTALLER above,
    // which records only the arguments.
    EXPECT_EQ(read_file(marker()), "ZORVA Hub 0.2.0 installer ran with: --passive\n");
}

}  // namespace
}  // namespace hub::update_test
