// Reading a 2 MB product-list reply and a 2 MB installed.json into records, and a command's
// argument object with many keys into a value, against parsing the same texts into
// nlohmann::json's document tree.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "records/data_rows.hpp"
#include "records/install_records.hpp"
#include "records/json_value.hpp"

namespace {

// Each text grows by whole records until it reaches at least this size, so it ends a little past
// 2,000,000 bytes.
constexpr std::size_t TARGET_BYTES = 2 * 1000 * 1000;

// Every row has escaped quotes, a newline escape, non-ASCII letters, a nested size object and a
// null, so both readers meet each of these cases. The number i makes slug, name, version and sizes
// differ from row to row.
std::string product_reply() {
    std::string text = "[";
    for (int i = 0; text.size() < TARGET_BYTES; ++i) {
        // A comma before every row except the first keeps the array valid JSON.
        if (i) text += ",";
        const std::string n = std::to_string(i);
        text +=
            R"({"product_slug":"product_)" + n + R"(","product_name":"Product )" + n +
            R"(","kind":"instrument","latest_version":"1.)" + n +
            R"(.0","latest_released_at":"2026-11-01T12:00:00+00:00","release_notes_md":"Fixes \"clicks\" at high sample rates.\nNew presets: Ébène, Glass.","latest_download_sizes":{"windows":)" +
            std::to_string(100000000 + i) + R"(,"macos":)" + std::to_string(110000000 + i) +
            R"(},"owned_since":"2025-01-01","download_size":null})";
    }
    return text + "]";
}

// The records are built with the records library and written by installed_file_text, so the text
// has the shape parse_installed_records reads.
std::string installed_file() {
    std::vector<hub::records::Installed> records;
    std::size_t size = 0;
    // size is only an estimate: each record's own JSON plus a flat 40 bytes, so the final text
    // only approximates the target.
    for (int i = 0; size < TARGET_BYTES; ++i) {
        hub::records::Installed rec;
        const std::string n = std::to_string(i);
        rec.product_slug = "product_" + n;
        // A nonzero i % 3 gives a plugin, so two records in three have one bundle, and every third
        // (i = 0, 3, 6, …) is content with eight file paths.
        rec.kind = i % 3 ? hub::records::ItemKind::Plugin : hub::records::ItemKind::Content;
        if (rec.kind == hub::records::ItemKind::Plugin) {
            rec.bundles.push_back(
                {"Product " + n + ".vst3", "CN=ZORVA Works Ltd, O=ZORVA Works Ltd, L=Bristol, C=GB",
                 "/home/user/.vst3/Product " + n + ".vst3", hub::records::BundleFormat::Vst3});
        } else {
            for (int f = 0; f < 8; ++f)
                rec.files.push_back("/home/user/ZORVA Content/product_" + n + "/Samples/Kit " +
                                    std::to_string(f) + ".wav");
        }
        rec.version = "2." + n + ".1";
        rec.path = "/home/user/.vst3";
        size += hub::records::write_installed_json(rec).size() + 40;
        records.push_back(std::move(rec));
    }
    return hub::records::installed_file_text(records);
}

// The text is built on the first call and the same string is returned on every later call, so both
// readers of a pair parse identical input.
const std::string& products_text() {
    static const std::string text = product_reply();
    return text;
}
const std::string& installed_text() {
    static const std::string text = installed_file();
    return text;
}

// A failed read marks the benchmark skipped instead of timing a failure.
void ProductRows_Records(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = hub::records::parse_product_rows(products_text());
        if (!rows) state.SkipWithError("product reply did not read");
        benchmark::DoNotOptimize(rows);
    }
    // Bytes per second are iterations times text size, the same measure as the nlohmann pair, so
    // the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * products_text().size()));
}

void ProductRows_Nlohmann(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(products_text()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * products_text().size()));
}

void InstalledJson_Records(benchmark::State& state) {
    for (auto _ : state) {
        auto records = hub::records::parse_installed_records(installed_text());
        if (!records) state.SkipWithError("installed.json did not read");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * installed_text().size()));
}

void InstalledJson_Nlohmann(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(installed_text()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * installed_text().size()));
}

// A command's argument object with many keys, as a hostile page could send it: building the
// object must stay linear in the number of keys.
std::string many_keys(std::int64_t count) {
    // E.g. a count of 3 gives {"k0":0,"k1":1,"k2":2}.
    std::string text = "{";
    for (std::int64_t i = 0; i < count; ++i) {
        if (i) text += ",";
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

// The first reads of a process take their memory fresh from the system, and glibc keeps it for
// the reads after only once it has seen that size freed: both readers warm up before the clock.
constexpr int WARM_UP_READS = 2;

void ArgumentObject_Records(benchmark::State& state) {
    // The text is built before warm-up and timing, so only reading is measured; range(0) is the
    // key count.
    const std::string text = many_keys(state.range(0));
    for (int i = 0; i < WARM_UP_READS; ++i)
        benchmark::DoNotOptimize(hub::records::parse_value(text));
    for (auto _ : state) {
        auto value = hub::records::parse_value(text);
        if (!value) state.SkipWithError("the object did not read");
        benchmark::DoNotOptimize(value);
    }
    // Items are keys read, so keys per second should stay flat across the three sizes if building
    // the object is linear.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ArgumentObject_Nlohmann(benchmark::State& state) {
    const std::string text = many_keys(state.range(0));
    for (int i = 0; i < WARM_UP_READS; ++i) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An everyday command's arguments: a handful of keys, which must not pay for the many-key case.
constexpr std::string_view FEW_KEYS =
    R"({"productSlug":"velmar_strings","location":"plugin","dir":"/home/user/ZORVA Content"})";

void FewKeys_Records(benchmark::State& state) {
    for (auto _ : state) {
        auto value = hub::records::parse_value(FEW_KEYS);
        if (!value) state.SkipWithError("the object did not read");
        benchmark::DoNotOptimize(value);
    }
}

void FewKeys_Nlohmann(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(FEW_KEYS));
}

BENCHMARK(FewKeys_Records);
BENCHMARK(FewKeys_Nlohmann);
// Each size is more than five times the one before (6x, then about 5.3x), so linear growth shows
// as time rising by the same factors.
BENCHMARK(ArgumentObject_Records)
    ->Arg(10000)
    ->Arg(60000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ArgumentObject_Nlohmann)
    ->Arg(10000)
    ->Arg(60000)
    ->Arg(320000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProductRows_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(ProductRows_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(InstalledJson_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(InstalledJson_Nlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

// BENCHMARK_MAIN provides main, which reads the benchmark flags and runs every benchmark
// registered above.
BENCHMARK_MAIN();
