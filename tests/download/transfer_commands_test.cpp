// The transfer side of the download commands through hub-invoke: progress events, reuse of a
// staged package, the sweep, and bodies that are short, long, stalled or not what the hash
// promised. The release files here are not packages, so every completed download ends with
// the install subsystem refusing the package, which removes it.
#include <sys/time.h>

#include <chrono>
#include <fstream>

#include "download_harness.hpp"
#include "support/patience.hpp"

namespace hub::download_test {
namespace {

// The texts that the transfer itself produces for link, size and hash failures. A refusal that
// carries none of them must come from the later package check.
const char* const OUR_MESSAGES[] = {
    "The download was pointed somewhere unexpected and has been stopped.",
    "The download link stopped working. Try again.",
    "The download was larger than expected and has been stopped.",
    "The download ended early. Check your connection and try again.",
    "The download does not match the authenticated release hash.",
};

// Refused by the package check, after a complete and matching download.
void expect_refused_by_verification(const Json& answer) {
    // ASSERT stops the test before "reject" is indexed on an answer that lacks it.
    ASSERT_TRUE(answer.contains("reject")) << answer.dump();
    EXPECT_EQ(answer["reject"]["kind"], "untrusted") << answer.dump();
    for (const char* ours : OUR_MESSAGES) EXPECT_NE(answer["reject"]["message"], ours);
}

// The temporary ofstream is flushed and closed at the end of the statement, so the file is
// complete before the next line runs.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Moves both the access and the modification time back by `seconds`; lutimes acts on a symbolic
// link itself rather than on its target.
void age(const fs::path& path, long seconds) {
    timeval now{};
    gettimeofday(&now, nullptr);
    timeval times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
    ASSERT_EQ(lutimes(path.c_str(), times), 0);
}

// A wildcard path that matches any signed storage object, used to aim faults at the file fetch.
const Json STORAGE = "/storage/v1/object/sign/*";

// The 1000000-byte release gives at most 1000000 / 262144 + 1 = 4 events. Every event except the
// last advances by at least 262144 bytes, and the last one reports the full size.
TEST_F(DownloadTest, ProgressEventsCountUpToTheLastOne) {
    auto h = signed_in_hub();
    expect_refused_by_verification(h->call("download_product", {{"productSlug", "velmar"}}));
    h->finish();
    const auto events = progress_events(*h);
    // At least two events: one or more partial updates and the final one.
    ASSERT_GE(events.size(), 2u);
    EXPECT_LE(events.size(), VELMAR_BYTES / 262144 + 1);
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& e = events[i];
        EXPECT_EQ(e["product_slug"], "velmar");
        EXPECT_EQ(e["total"], VELMAR_BYTES);
        EXPECT_EQ(e["component"], "plugin");
        const std::uint64_t received = e["received"];
        // Only the last event may cover a smaller remainder, for example 1000000 - 3 * 262144 =
        // 213568 bytes.
        if (i + 1 < events.size()) {
            EXPECT_GE(received - last, 262144u) << e.dump();
        }
        last = received;
    }
    EXPECT_EQ(events.back()["received"], VELMAR_BYTES);
    // The key order of the payload is fixed.
    EXPECT_EQ(
        events.back().dump(),
        R"({"product_slug":"velmar","received":1000000,"total":1000000,"component":"plugin"})");
    // Refused by its check, the package is gone; no partial file stays.
    EXPECT_TRUE(staged_names().empty());
}

// A factory-library download reports "factory_library" as its component and counts up to 200000
// bytes.
TEST_F(DownloadTest, FactoryEventsNameTheInstrumentAndTheLibrary) {
    auto h = signed_in_hub();
    const Json answer =
        h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", false}});
    // Only checks that the refusal is not one of the transfer's own messages; unlike
    // expect_refused_by_verification, the kind is not checked here.
    ASSERT_TRUE(answer.contains("reject")) << answer.dump();
    for (const char* ours : OUR_MESSAGES) EXPECT_NE(answer["reject"]["message"], ours);
    h->finish();
    const auto events = progress_events(*h);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(
        events.back().dump(),
        R"({"product_slug":"velmar","received":200000,"total":200000,"component":"factory_library"})");
}

TEST_F(DownloadTest, InstalledFactoryLibraryOfTheTicketsVersionIsKept) {
    // A complete factory library of version 1.2.0, as an install leaves it.
    const fs::path appdata = home_.path / "appdata";
    const fs::path factory = appdata / "ZORVA Works" / "Content" / "velmar_factory";
    const fs::path marker = factory / "_velmar-library.json";
    write(marker, "{}");
    // The installed.json record that marks version 1.2.0 of the factory content as installed at
    // `factory`, with the marker file listed among its files.
    const Json record = Json::array({{{"product_slug", "velmar_factory"},
                                      {"kind", "content"},
                                      {"bundles", Json::array()},
                                      {"files", {marker.string()}},
                                      {"version", "1.2.0"},
                                      {"path", factory.string()}}});
    write(home_.path / ".config" / "app.zorvaworks.hub" / "installed.json", record.dump(2));

    // APPDATA is pointed into the temporary home so that the content folder resolves to `factory`
    // above.
    auto h = signed_in_hub({{"APPDATA", appdata.string()}});
    // Forgets earlier requests so that file_requests() counts only the fetches made from here on.
    clear_requests();
    EXPECT_EQ(
        h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", true}}),
        auth_test::ok(
            {{"status", "current"}, {"product_slug", "velmar_factory"}, {"version", "1.2.0"}}));
    EXPECT_TRUE(file_requests().empty());
    // Not allowed to reuse, or a ticket of another version: downloaded.
    h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", false}});
    EXPECT_EQ(file_requests().size(), 1u);
    // Removing the staging folder stops the next call from reusing the copy by its hash, so any
    // further fetch shows up as a file request.
    fs::remove_all(staging());  // whatever the check made of that copy, fetched afresh below
    // The ticket now names version "1.2". Even with reuse allowed, the call fetches again, so
    // "1.2" does not count as the installed "1.2.0".
    fault({{"method", "POST"},
           {"path", "/functions/v1/download"},
           {"merge_body", {{"version", "1.2"}}}});
    const Json other =
        h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", true}});
    EXPECT_EQ(file_requests().size(), 2u) << other.dump();
}

// A file in staging named after its own hash plus ".zip" is used without any file request or
// progress event. It still goes through the package check, which refuses it and removes it.
TEST_F(DownloadTest, StagedCopyIsReusedWithoutARequest) {
    const std::string bytes = release("zeta.zip");
    const std::string hex = devservice_test::sha256_hex(bytes);
    write(staging() / (hex + ".zip"), bytes);
    auto h = signed_in_hub();
    clear_requests();
    expect_refused_by_verification(h->call("download_product", {{"productSlug", "zeta"}}));
    h->finish();
    EXPECT_TRUE(file_requests().empty());
    EXPECT_TRUE(progress_events(*h).empty());
    // The reused copy was checked and refused: an untrusted package does not stay.
    EXPECT_FALSE(fs::exists(staging() / (hex + ".zip")));
}

TEST_F(DownloadTest, StagedCopyOfOtherContentIsDownloadedAgain) {
    std::string bytes = release("zeta.zip");
    const std::string hex = devservice_test::sha256_hex(bytes);
    // Flipping one bit makes the content differ from the hash in its name, so the copy is not
    // reused and exactly one fetch follows.
    bytes[100] ^= 1;
    write(staging() / (hex + ".zip"), bytes);
    auto h = signed_in_hub();
    clear_requests();
    expect_refused_by_verification(h->call("download_product", {{"productSlug", "zeta"}}));
    EXPECT_EQ(file_requests().size(), 1u);
}

// Only the aged file whose name has the slug.N.N.partial form is removed. The same form with a
// fresh time stays, and aged files with other names stay too.
TEST_F(DownloadTest, SweepTakesOurAbandonedPartialFilesOnly) {
    const fs::path ours = staging() / "zeta.4120.0.partial";
    const fs::path recent = staging() / "zeta.4120.1.partial";
    const fs::path foreign = staging() / "holiday-video.mp4.partial";
    const fs::path bare = staging() / "notes.partial";
    for (const auto& p : {ours, recent, foreign, bare}) write(p, "abandoned");
    for (const auto& p : {ours, foreign, bare}) age(p, 7200);
    auto h = signed_in_hub();
    // Any download sweeps first, also one whose link is then refused.
    fault({{"method", "POST"},
           {"path", "/functions/v1/download"},
           {"merge_body", {{"url", "https://localhost/x"}}}});
    h->call("download_product", {{"productSlug", "zeta"}});
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(bare));
}

// Each row bends either the ticket or the file's reply, and every outcome must leave the staging
// folder empty.
TEST_F(DownloadTest, BodiesThatBreakTheTicketLeaveNothing) {
    struct Case {
        const char* name;
        Json ticket_change;  // merged into the ticket
        Json file_fault;     // shapes the file's reply
        Json expected;
    };
    // Announcing ZETA_BYTES + 1 and then sending ZETA_BYTES ends early. Announcing one byte less
    // gives the same "larger" refusal as one extra byte. The size refusals are "server", while a
    // hash mismatch is "untrusted".
    const Case cases[] = {
        {"one byte fewer than announced",
         {{"byte_size", ZETA_BYTES + 1}},
         nullptr,
         rejected("server", "The download ended early. Check your connection and try again.")},
        {"one byte more than announced",
         nullptr,
         {{"extra_bytes", 1}},
         rejected("server", "The download was larger than expected and has been stopped.")},
        {"announced smaller",
         {{"byte_size", ZETA_BYTES - 1}},
         nullptr,
         rejected("server", "The download was larger than expected and has been stopped.")},
        {"other bytes than the hash",
         nullptr,
         {{"corrupt_at", 2000}},
         rejected("untrusted", "The download does not match the authenticated release hash.")},
        {"hash of something else",
         {{"sha256", std::string(64, 'e')}},
         nullptr,
         rejected("untrusted", "The download does not match the authenticated release hash.")},
        {"link refused by storage",
         nullptr,
         {{"status", 400}, {"body", {{"error", "InvalidJWT"}}}},
         rejected("server", "The download link stopped working. Try again.")},
        {"redirect",
         nullptr,
         {{"status", 302}, {"headers", {{"Location", "https://localhost/x"}}}},
         rejected("server", "The download link stopped working. Try again.")},
        {"dropped mid-body", nullptr, {{"cut_after_bytes", 1000}}, nullptr},
    };
    // A single hub serves every row; faults are set again for each row before its call.
    auto h = signed_in_hub();
    for (const auto& c : cases) {
        if (!c.ticket_change.is_null())
            fault({{"method", "POST"},
                   {"path", "/functions/v1/download"},
                   {"merge_body", c.ticket_change}});
        if (!c.file_fault.is_null()) {
            Json spec = c.file_fault;
            spec["method"] = "GET";
            spec["path"] = STORAGE;
            fault(spec);
        }
        Json answer = h->call("download_product", {{"productSlug", "zeta"}});
        // This row only needs some refusal; its exact text is checked in the next test.
        if (c.expected.is_null()) {
            ASSERT_TRUE(answer.contains("reject")) << c.name << answer.dump();
        } else {
            EXPECT_EQ(answer, c.expected) << c.name;
        }
        EXPECT_TRUE(staged_names().empty()) << c.name;
    }
}

// Error texts may name the link only up to the query, without its token, user information or
// fragment.
TEST_F(DownloadTest, BrokenTransfersNameTheLinkWithoutItsSecrets) {
    const std::string link = ticket("zeta")["url"];
    ASSERT_NE(link.find("?token="), std::string::npos) << link;
    // The part of the link that messages may show: everything before '?'.
    const std::string shown = link.substr(0, link.find('?'));
    const std::string origin = devservice_test::ORIGIN;
    ASSERT_TRUE(link.starts_with(origin)) << link;
    // The same link with a password in it, and a fragment.
    const std::string with_user = "https://user:secret@" + std::string(devservice_test::HOST) +
                                  link.substr(origin.size()) + "#part";
    const Json offline = rejected(
        "offline", "Could not reach ZORVA Works. Check your internet connection and try again.");
    const Json cut = {{"method", "GET"}, {"path", STORAGE}, {"cut_after_bytes", 1000}};
    const Json dropped_mid_body = rejected(
        "internal",
        internal("transfer closed with 3096 bytes remaining to read for url (" + shown + ")"));
    struct Case {
        const char* name;
        Json fault;
        Json expected;
        // When set, the ticket's url is replaced with this link before the call.
        std::optional<std::string> link = std::nullopt;  // the stand-in's own when absent
    };
    const Case cases[] = {
        {"body dropped after 1000 of 4096 bytes", cut, dropped_mid_body},
        {"link with user information dropped mid-body", cut, dropped_mid_body, with_user},
        {"link with user information refused by storage",
         {{"method", "GET"}, {"path", STORAGE}, {"status", 403}},
         rejected("server", "The download link stopped working. Try again."),
         with_user},
        {"link closed before any reply",
         {{"method", "GET"}, {"path", STORAGE}, {"drop_before_reply", true}},
         offline},
        // On a kept-alive connection libcurl sends the request once more on a new one.
        {"ticket request closed before any reply",
         {{"method", "POST"},
          {"path", "/functions/v1/download"},
          {"drop_before_reply", true},
          {"times", 2}},
         offline},
    };
    auto h = signed_in_hub();
    for (const auto& c : cases) {
        if (c.link)
            fault({{"method", "POST"},
                   {"path", "/functions/v1/download"},
                   {"merge_body", {{"url", *c.link}}}});
        fault(c.fault);
        const Json answer = h->call("download_product", {{"productSlug", "zeta"}});
        EXPECT_EQ(answer, c.expected) << c.name;
        // The secrets are searched for anywhere in the serialized answer, not only in the message.
        for (const char* secret : {"secret", "token=", "#part"})
            EXPECT_EQ(answer.dump().find(secret), std::string::npos) << c.name << answer.dump();
        EXPECT_TRUE(staged_names().empty()) << c.name;
    }
}

TEST_F(DownloadTest, SilenceEndsTheDownloadButASlowBodyDoesNot) {
    // The stall window is set to 3 seconds for this hub.
    auto h = signed_in_hub({{"HUB_DEV_DOWNLOAD_STALL_SECS", "3"}});
    // Pieces a tenth of the window apart, a body twice as long as the window: the wait for data
    // restarts with every piece.
    fault({{"method", "GET"}, {"path", STORAGE}, {"chunk_bytes", 200}, {"chunk_delay_ms", 300}});
    // 200-byte pieces every 300 ms never leave 3 seconds without data, so the transfer completes
    // and reaches the package check.
    expect_refused_by_verification(h->call("download_product", {{"productSlug", "zeta"}}));
    // Then a silence after the first piece that lasts as long as the stand-in.
    fault(
        {{"method", "GET"}, {"path", STORAGE}, {"chunk_bytes", 1000}, {"chunk_delay_ms", 600000}});
    // After 1000 bytes the body pauses for 600 seconds. The 3-second window ends the transfer,
    // which is reported as offline.
    EXPECT_EQ(
        h->call("download_product", {{"productSlug", "zeta"}}),
        rejected("offline",
                 "Could not reach ZORVA Works. Check your internet connection and try again."));
    EXPECT_TRUE(staged_names().empty());
}

TEST_F(DownloadTest, VanishedDownloadFolder) {
    auto h = signed_in_hub();
    // A slow body leaves time to take the folder away while the file is being written.
    fault({{"method", "GET"}, {"path", STORAGE}, {"chunk_bytes", 100000}, {"chunk_delay_ms", 200}});
    // send returns at once, so the folder can be removed while the transfer is still running.
    const long id = h->send("download_product", {{"productSlug", "velmar"}});
    // Waits until a staged file exists, so the removal happens in the middle of the write.
    ASSERT_TRUE(hub::testing::eventually([&] { return !staged_names().empty(); },
                                         std::chrono::milliseconds(10)));
    fs::remove_all(staging());
    EXPECT_EQ(
        h->answer(id),
        rejected(
            "internal",
            internal(
                "The completed download or its folder is no longer available. Check that the "
                "download drive is connected and review Windows Security's Protection history, "
                "then retry. You can choose a different download folder in Preferences.")));
    // The failure does not create the staging folder again.
    EXPECT_FALSE(fs::exists(staging()));
}

// Only a 64-character lower-case hex name is taken: upper case or 63 characters gives "not a
// staged file", and a valid name with no file gives "no longer on this computer". A present file
// succeeds and logs a line naming it.
TEST_F(DownloadTest, RevealStaged) {
    auto h = signed_in_hub();
    const std::string hex(64, 'c');
    EXPECT_EQ(h->call("reveal_staged", {{"sha256", std::string(64, 'C')}}),
              rejected("internal", internal("not a staged file")));
    EXPECT_EQ(h->call("reveal_staged", {{"sha256", std::string(63, 'c')}}),
              rejected("internal", internal("not a staged file")));
    EXPECT_EQ(h->call("reveal_staged", {{"sha256", hex}}),
              rejected("internal", internal("that download is no longer on this computer")));
    // The staging folder exists at this point even though the file was missing.
    EXPECT_TRUE(fs::is_directory(staging()));
    write(staging() / (hex + ".zip"), "x");
    EXPECT_EQ(h->call("reveal_staged", {{"sha256", hex}}), auth_test::ok(nullptr));
    h->finish();
    bool revealed = false;
    // The reveal is confirmed from the hub's other output lines, which must mention "revealed" and
    // the file's name.
    for (const auto& line : h->other_lines())
        revealed |= line.find("revealed") != std::string::npos &&
                    line.find(hex + ".zip") != std::string::npos;
    EXPECT_TRUE(revealed);
}

}  // namespace
}  // namespace hub::download_test
