// No text may crash a reader, read past its input or recurse without bound. Runs under the
// sanitizers in CI, where an out-of-bounds read fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "records/download_records.hpp"
#include "records/install_records.hpp"
#include "records/json_value.hpp"
#include "records/manifest.hpp"
#include "records/preference_records.hpp"
#include "records/state_records.hpp"

namespace hub::records {
namespace {

// Sample texts that mutation starts from, covering most readers with well-formed inputs. The last
// is a bare array with an exponent, booleans, nested empty containers and a surrogate-pair escape.
const std::vector<std::string> CORPUS = {
    R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u","email":"e","email_confirmed_at":"t"}})",
    R"({"error":"e","error_code":"c","error_description":"d","msg":"m","message":"x"})",
    "{\n  \"theme\": {\"dark\": null},\n  \"download_dir\": \"/d\",\n  \"plugin_dir\": null\n}",
    R"([{"product_slug":"velmar","product_name":"Velmar","kind":"instrument","latest_version":"1.0","latest_released_at":null,"release_notes_md":"\u00e9\n","latest_download_sizes":{"windows":123,"macos":4}}])",
    R"([{"email":"a@b","full_name":"A \"B\""}])",
    R"({"url":"https://x/y","file_name":"f.zip","byte_size":10,"version":"1","sha256":"ab","component":"plugin","content_slug":null})",
    R"({"schema":1,"product_slug":"velmar_factory","version":"1","total_bytes":3,"entries":[{"path":"a","bytes":3,"sha256":"ff"}]})",
    R"([{"product_slug":"s","kind":"plugin","bundles":[{"name":"A.vst3","id":"CN=Z","path":"/a","format":"vst3"}],"bundle_name":"B.vst3","bundle_id":"i","files":["/f"],"version":"1","path":"/p"}])",
    R"({"valid":true,"subject":"CN=Z, O=Z","thumbprint":"AB12"})",
    R"(["a",-1.5e-3,true,false,null,{"k":[[],{}]},"\ud83d\ude00"])",
};

// Every whole-text entry point, each checked for a well-formed outcome.
std::vector<std::function<void(std::string_view)>> entry_points() {
    // A success needs no check. A failure must carry a non-empty message, a line of at least 1 and
    // a column no greater than the text's length, so for an empty text the column must be 0.
    auto check = [](const auto& result, std::string_view text) {
        if (result) return;
        const ReadError& e = result.error();
        EXPECT_FALSE(e.message.empty());
        EXPECT_GE(e.line, 1u);
        EXPECT_LE(e.column, text.size());
    };
    // Every reader gets every text, so each sample also reaches the readers of other records and
    // must be refused there in good form.
    return {
        [=](std::string_view t) { check(parse_token_response(t), t); },
        [=](std::string_view t) { check(parse_auth_error(t), t); },
        [=](std::string_view t) { check(parse_settings(t), t); },
        [=](std::string_view t) { check(parse_product_rows(t), t); },
        [=](std::string_view t) { check(parse_account_rows(t), t); },
        [=](std::string_view t) { check(parse_postgrest_error(t), t); },
        [=](std::string_view t) { check(parse_ticket(t), t); },
        [=](std::string_view t) { check(parse_download_error(t), t); },
        [=](std::string_view t) { check(parse_manifest_json(t), t); },
        [=](std::string_view t) { check(parse_installed_records(t), t); },
        [=](std::string_view t) { check(parse_signature_verdict(t), t); },
        [=](std::string_view t) { check(parse_value(t), t); },
    };
}

// Applies 1 to 4 random edits drawn from the alphabet, which mixes JSON punctuation, digits and
// the letters of the literals with a control byte and raw non-ASCII bytes.
std::string mutate(std::string text, std::mt19937& rng) {
    static const std::string alphabet = "{}[]:,\"\\/-+.eE0123456789 \n\tnultrfabx\x01\xc3\xa9\xff";
    // Draws uniformly from 0 to n-1 and returns 0 when n is 0, so it can be called on an empty
    // text without forming an empty range.
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // pick(4) gives 0 to 3, so there are 1 to 4 edits.
    const int edits = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < edits; ++i) {
        switch (pick(5)) {
            case 0:  // replace a byte
                if (!text.empty()) text[pick(text.size())] = alphabet[pick(alphabet.size())];
                break;
            case 1:  // insert a byte
                // The position runs up to the size itself, so an insert may land at the very end.
                text.insert(text.begin() + static_cast<long>(pick(text.size() + 1)),
                            alphabet[pick(alphabet.size())]);
                break;
            case 2:  // delete a run
                if (!text.empty()) {
                    const std::size_t at = pick(text.size());
                    // erase keeps the count within what remains, so a run of up to 9 bytes that
                    // passes the end just cuts the text there.
                    text.erase(at, 1 + pick(8));
                }
                break;
            case 3:  // truncate
                // The new length runs from 0 to the full size, so the text may come out empty or
                // unchanged.
                text.resize(pick(text.size() + 1));
                break;
            default:  // duplicate a run, which repeats keys and nests deeper
                if (!text.empty()) {
                    const std::size_t at = pick(text.size());
                    // substr stops at the end of the text, so the run holds 1 to 16 bytes;
                    // inserting it at its own start writes it twice in a row.
                    const std::string run = text.substr(at, 1 + pick(16));
                    text.insert(at, run);
                }
        }
    }
    return text;
}

TEST(Robustness, MutatedAndTruncatedTextsNeverMisbehave) {
    const auto readers = entry_points();
    // A fixed seed gives the same edits on every run, so a failing round reproduces.
    std::mt19937 rng(20261213);
    // round modulo the corpus size walks the samples in turn, so each one is mutated 400 times.
    for (int round = 0; round < 4000; ++round) {
        const std::string text =
            mutate(CORPUS[static_cast<std::size_t>(round) % CORPUS.size()], rng);
        for (const auto& read : readers) read(text);
    }
}

// Every cut, from the empty text to the whole one, including those that stop inside an escape or a
// multi-byte character.
TEST(Robustness, EveryPrefixOfEveryCorpusTextIsHandled) {
    const auto readers = entry_points();
    for (const auto& text : CORPUS)
        for (std::size_t n = 0; n <= text.size(); ++n)
            for (const auto& read : readers) read(std::string_view(text).substr(0, n));
}

// 200000 open brackets, 50000 nested {"theme": objects, and a theme whose one-key map nests 50000
// deep; none is closed. The test passes if every reader returns instead of crashing, with any
// error still checked for its form.
TEST(Robustness, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    const auto readers = entry_points();
    const std::string arrays(200000, '[');
    std::string objects;
    for (int i = 0; i < 50000; ++i) objects += R"({"theme":)";
    std::string enums;
    for (int i = 0; i < 50000; ++i) enums += R"({"dark":)";
    for (const auto& read : readers) {
        read(arrays);
        read(objects);
        read(std::string(R"({"theme":)") + enums);
    }
}

}  // namespace
}  // namespace hub::records
