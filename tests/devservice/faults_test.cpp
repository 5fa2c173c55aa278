// Scripted faults: canned replies, slow replies, cut replies, held replies.
#include <atomic>
#include <thread>

#include "support/standin_service.hpp"

namespace devservice_test {
namespace {

using FaultsTest = ServiceTest;

// A fault matches by method, path and query; "times": 2 applies the canned 429 to two requests,
// and the third is handled for real.
TEST_F(FaultsTest, CannedReplyAppliesToMatchingRequestsForItsCount) {
    Json fault = {{"method", "POST"},
                  {"path", "/auth/v1/token"},
                  {"query", "grant_type=password"},
                  {"status", 429},
                  {"body",
                   {{"code", 429},
                    {"error_code", "over_request_rate_limit"},
                    {"msg", "Request rate limit reached"}}},
                  {"headers", {{"Retry-After", "30"}}},
                  {"times", 2}};
    ASSERT_EQ(service.admin("POST", "/__admin/fault", fault).status, 200);
    // This fault gives no method or times; as the requests below show, it answers one matching
    // request and is then used up.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/rest/v1/*"}, {"status", 503}, {"body", "upstream gone"}})
                  .status,
              200);

    Json credentials = {{"email", BUYER}, {"password", BUYER_PASSWORD}};
    for (int i = 0; i < 2; ++i) {
        HttpReply limited = service.post_json("/auth/v1/token?grant_type=password", credentials);
        EXPECT_EQ(limited.status, 429);
        EXPECT_EQ(limited.json()["error_code"], "over_request_rate_limit");
    }
    // The third sign-in reaches the real handler because the 429 fault's two uses are spent.
    HttpReply signed_in = service.post_json("/auth/v1/token?grant_type=password", credentials);
    ASSERT_EQ(signed_in.status, 200);
    std::string token = signed_in.json()["access_token"];

    // A path ending in "*" matches everything below it; a text body is sent as is.
    HttpReply down = service.get("/rest/v1/accounts?select=email", token);
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "upstream gone");
    EXPECT_EQ(service.get("/rest/v1/accounts?select=email", token).status, 200);

    // Faulted requests are logged like any other, with what the client sent.
    Json log = service.admin("GET", "/__admin/requests").json();
    // At least five entries: two refused sign-ins, the successful one and two account reads; entry
    // 0 is the first refused sign-in.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0]["query"], "grant_type=password");
    EXPECT_EQ(log[0]["headers"]["apikey"], API_KEY);
    // The logged body is the raw text the client sent, so it is parsed before being compared with
    // the credentials.
    EXPECT_EQ(Json::parse(log[0]["body"].get<std::string>()), credentials);
}

// A 5000 ms delay against a 300 ms client timeout, so the client gives up first.
TEST_F(FaultsTest, DelayOutlastsAShortClientTimeout) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    ASSERT_EQ(
        service.admin("POST", "/__admin/fault", {{"path", "/rest/v1/accounts"}, {"delay_ms", 5000}})
            .status,
        200);
    HttpReply slow = service.send(
        {.url = "/rest/v1/accounts?select=email",
         .headers = {std::string("apikey: ") + API_KEY, "Authorization: Bearer " + token},
         .timeout_ms = 300});
    // The failure shows in the curl result, not in an HTTP status.
    EXPECT_EQ(slow.curl, CURLE_OPERATION_TIMEDOUT);
    // The fault was used up; the next request is answered.
    EXPECT_EQ(service.get("/rest/v1/accounts?select=email", token).status, 200);
}

TEST_F(FaultsTest, CutReplyDropsTheConnectionMidBody) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    Json ticket = service
                      .post_json("/functions/v1/download",
                                 {{"platform", "windows"}, {"product_slug", "velmar"}}, token)
                      .json();
    std::string url = ticket["url"];
    // Strips the origin and the query from the ticket link, leaving the file's path for the fault
    // to match.
    std::string path =
        url.substr(std::string(ORIGIN).size(), url.find('?') - std::string(ORIGIN).size());

    // The body is sent in 16384-byte chunks and the connection is closed after 100000 bytes.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"method", "GET"},
                          {"path", path},
                          {"cut_after_bytes", 100000},
                          {"chunk_bytes", 16384}})
                  .status,
              200);
    HttpReply cut = service.send({.url = url});
    EXPECT_EQ(cut.curl, CURLE_PARTIAL_FILE);
    // The status is still 200 because it arrived before the body was cut.
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body.size(), 100000u);
    // The bytes before the cut are exactly the start of the real file.
    EXPECT_EQ(cut.body, test_files().at("velmar.zip").substr(0, 100000));

    // A slowed body still arrives whole.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", path}, {"chunk_bytes", 262144}, {"chunk_delay_ms", 20}})
                  .status,
              200);
    HttpReply whole = service.send({.url = url});
    EXPECT_EQ(whole.curl, CURLE_OK);
    EXPECT_EQ(sha256_hex(whole.body), ticket["sha256"]);

    // A canned reply can be cut too.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/functions/v1/download"},
                          {"status", 200},
                          {"body", std::string(5000, 'x')},
                          {"cut_after_bytes", 0}})
                  .status,
              200);
    HttpReply empty = service.post_json("/functions/v1/download",
                                        {{"platform", "windows"}, {"product_slug", "zeta"}}, token);
    EXPECT_EQ(empty.curl, CURLE_PARTIAL_FILE);
    EXPECT_TRUE(empty.body.empty());
}

// drop_before_reply closes the connection without any reply, so curl reports no data and the
// status stays 0.
TEST_F(FaultsTest, DroppedConnectionSendsNoReplyAtAll) {
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/rest/v1/products"}, {"drop_before_reply", true}})
                  .status,
              200);
    // This request is sent with the full URL including the origin, where the other requests use a
    // path only.
    HttpReply dropped = service.send({.url = std::string(ORIGIN) + "/rest/v1/products"});
    EXPECT_EQ(dropped.curl, CURLE_GOT_NOTHING);
    EXPECT_EQ(dropped.status, 0);
    // The request itself arrived.
    EXPECT_EQ(service.admin("GET", "/__admin/requests").json().size(), 1u);
}

TEST_F(FaultsTest, TicketsAndFilesBentForDownloadTests) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    const Json request = {{"platform", "windows"}, {"product_slug", "velmar"}};
    const std::string file = test_files().at("velmar.zip");

    // A ticket merged with other values; null removes a key. The next ticket is the real one.
    ASSERT_EQ(
        service
            .admin("POST", "/__admin/fault",
                   {{"path", "/functions/v1/download"},
                    {"merge_body", {{"url", "https://elsewhere.example/x"}, {"sha256", nullptr}}}})
            .status,
        200);
    Json bent = service.post_json("/functions/v1/download", request, token).json();
    EXPECT_EQ(bent["url"], "https://elsewhere.example/x");
    EXPECT_FALSE(bent.contains("sha256"));
    EXPECT_EQ(bent["byte_size"], file.size());
    // The merge fault was used once, so this ticket is the real one with the file's digest.
    Json ticket = service.post_json("/functions/v1/download", request, token).json();
    EXPECT_EQ(ticket["sha256"], sha256_hex(file));
    const std::string url = ticket["url"];

    // A longer body: the real one, then filler.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/storage/v1/object/sign/*"}, {"extra_bytes", 10}})
                  .status,
              200);
    HttpReply longer = service.send({.url = url});
    EXPECT_EQ(longer.curl, CURLE_OK);
    // extra_bytes 10 sends the whole real file followed by 10 more bytes.
    EXPECT_EQ(longer.body.size(), file.size() + 10);
    EXPECT_EQ(longer.body.substr(0, file.size()), file);

    // The same size with one byte changed.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/storage/v1/object/sign/*"}, {"corrupt_at", 300000}})
                  .status,
              200);
    // corrupt_at 300000 changes only the byte at that index; the bytes before and after it match
    // the file.
    HttpReply corrupt = service.send({.url = url});
    ASSERT_EQ(corrupt.body.size(), file.size());
    EXPECT_NE(corrupt.body[300000], file[300000]);
    EXPECT_EQ(corrupt.body.substr(0, 300000), file.substr(0, 300000));
    EXPECT_EQ(corrupt.body.substr(300001), file.substr(300001));

    // A stalled body: the first piece, then silence past the client's patience (a time-out far
    // beyond a local request, which the test waits out; the next piece would come much later).
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/storage/v1/object/sign/*"},
                          {"chunk_bytes", 1000},
                          {"chunk_delay_ms", 600000}})
                  .status,
              200);
    // After the first 1000-byte chunk the next is 600000 ms away, so the 5000 ms client timeout
    // ends the request with only that chunk.
    HttpReply stalled = service.send({.url = url, .timeout_ms = 5000});
    EXPECT_EQ(stalled.curl, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stalled.body, file.substr(0, 1000));
}

// hold_at pauses the body at 100000 and 200000 bytes; each POST to /__admin/release lets it go on
// to the next hold or to the end.
TEST_F(FaultsTest, AHeldBodyGoesOnAtEachRelease) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    Json ticket = service
                      .post_json("/functions/v1/download",
                                 {{"platform", "windows"}, {"product_slug", "velmar"}}, token)
                      .json();
    const std::string url = ticket["url"];
    ASSERT_EQ(service
                  .admin("POST", "/__admin/fault",
                         {{"path", "/storage/v1/object/sign/*"},
                          {"chunk_bytes", 16384},
                          {"hold_at", {100000, 200000}}})
                  .status,
              200);
    // Atomic because the download thread sets it while the main thread reads it.
    std::atomic<bool> done = false;
    HttpReply whole;
    std::thread download([&] {
        whole = service.send({.url = url, .timeout_ms = 60000});
        done = true;
    });
    for (int hold = 0; hold < 2; ++hold) {
        // At each hold the test expects one held reply and the download not yet finished, then
        // releases it.
        EXPECT_EQ(service.held_when(1), 1) << "hold " << hold;
        EXPECT_FALSE(done) << "hold " << hold;
        EXPECT_EQ(service.admin("POST", "/__admin/release").status, 200);
    }
    // Joining before reading whole makes sure the download thread has stored its reply.
    download.join();
    EXPECT_EQ(whole.curl, CURLE_OK);
    EXPECT_EQ(sha256_hex(whole.body), ticket["sha256"]);
    // Once the download has finished, no reply is held.
    EXPECT_EQ(service.held_when(0), 0);
}

// Each of these is refused with 400 and an error string: not an object, no path, status 42, a
// negative delay, an unknown key, and hold points out of order.
TEST_F(FaultsTest, MalformedFaultsAreRefused) {
    const Json bad[] = {
        Json::array(),
        Json{{"status", 500}},
        Json{{"path", "/x"}, {"status", 42}},
        Json{{"path", "/x"}, {"delay_ms", -1}},
        Json{{"path", "/x"}, {"surprise", true}},
        Json{{"path", "/x"}, {"hold_at", {2000, 1000}}},
    };
    for (const Json& fault : bad) {
        HttpReply reply = service.admin("POST", "/__admin/fault", fault);
        EXPECT_EQ(reply.status, 400) << fault.dump();
        EXPECT_TRUE(reply.json()["error"].is_string());
    }
    // None of the refused faults was stored.
    EXPECT_EQ(service.admin("GET", "/__admin/faults").json(), Json::array());
}

}  // namespace
}  // namespace devservice_test
