// Writers: byte-for-byte output in both layouts.
#include <gtest/gtest.h>

#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "records/download_records.hpp"
#include "records/hub_update.hpp"
#include "records/preference_records.hpp"
#include "records/state_records.hpp"

namespace hub::records {
namespace {

TEST(CompactWriter, EscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(write_account_json({"u1", "a\"b\\c\n\x01\x1f/é", true}),
              R"({"id":"u1","email":"a\"b\\c\n\u0001\u001f/é","email_confirmed":true})");
    // An absent account is written as the bare literal null, not an empty object.
    EXPECT_EQ(account_or_null_response(std::nullopt), "null");
    std::string all_controls;
    for (char c : {'\b', '\t', '\n', '\f', '\r', '\x0b', '\x7f'}) all_controls += c;
    std::string out;
    append_json_string(out, all_controls);
    EXPECT_EQ(out, "\"\\b\\t\\n\\f\\r\\u000b\x7f\"");
}

// Absent optionals are written as null with their key kept, never dropped from the object.
TEST(CompactWriter, WritesAbsentOptionalsAsNull) {
    EXPECT_EQ(hub_update_response({false, "0.1.11", std::nullopt, std::nullopt}),
              R"({"available":false,"current_version":"0.1.11","new_version":null,"notes":null})");
    EXPECT_EQ(profile_response({"e@x", std::nullopt}), R"({"email":"e@x","full_name":null})");
    EXPECT_EQ(
        settings_view_response({Theme::System, "/d", "/p", "/c", true}),
        R"({"theme":"system","download_dir":"/d","plugin_dir":"/p","content_dir":"/c","locations_are_default":true})");
}

// All eight keys are written in field order, and an empty map is written as {}.
TEST(CompactWriter, WritesProductsWithEveryKey) {
    Product p{"velmar",     "Velmar",     "instrument", std::nullopt,
              std::nullopt, std::nullopt, {},           std::nullopt};
    EXPECT_EQ(
        write_product_json(p),
        R"({"product_slug":"velmar","product_name":"Velmar","kind":"instrument","latest_version":null,)"
        R"("latest_released_at":null,"release_notes_md":null,"latest_download_sizes":{},"download_size":null})");
    p.latest_download_sizes = {{"windows", 5}, {"macos", 6}};
    p.download_size = 5;
    const std::string json = products_response({p});
    // The map comes out as macos before windows although it was filled windows first, so the sizes
    // are written in key order.
    EXPECT_NE(json.find(R"("latest_download_sizes":{"macos":6,"windows":5},"download_size":5})"),
              std::string::npos);
    EXPECT_EQ(products_response({}), "[]");
}

// Factory results: no result is null, and the current and staged results are objects led by
// "status"; a staged result nests its download under "installer", with the path's backslashes
// doubled.
TEST(CompactWriter, WritesTheThreeFactoryForms) {
    StagedDownload s{"velmar_factory", "1.2",  "f.zip",    std::string(64, 'a'), 42,
                     "C:\\d\\x.zip",   "CN=Z", "CN=Z (AB)"};
    EXPECT_EQ(factory_download_response(std::monostate{}), "null");
    EXPECT_EQ(factory_download_response(FactoryCurrent{"velmar_factory", "1.2"}),
              R"({"status":"current","product_slug":"velmar_factory","version":"1.2"})");
    EXPECT_EQ(
        factory_download_response(FactoryStaged{s}),
        R"({"status":"staged","installer":{"product_slug":"velmar_factory","version":"1.2","file_name":"f.zip","sha256":")" +
            std::string(64, 'a') +
            R"j(","byte_size":42,"path":"C:\\d\\x.zip","team_id":"CN=Z","origin":"CN=Z (AB)"}})j");
}

// Enumerations are written as lowercase names: Plugin as "plugin", Vst3 as "vst3" and NotInstalled
// as "not_installed". An absent installed record or factory is written as null, and an empty list
// as [].
TEST(CompactWriter, WritesInstallAndUpdateStates) {
    Installed rec{"velmar",
                  ItemKind::Plugin,
                  {{"Velmar.vst3", "CN=Z", "/p/Velmar.vst3", BundleFormat::Vst3}},
                  {},
                  "1.0",
                  "/p"};
    EXPECT_EQ(
        install_state_response({"velmar", std::nullopt, {}, std::nullopt}),
        R"({"product_slug":"velmar","installed":null,"system_wide_copies":[],"factory":null})");
    EXPECT_EQ(
        install_state_response({"velmar", rec, {"/usr/lib/vst3/Velmar.vst3"}, std::nullopt}),
        R"({"product_slug":"velmar","installed":{"product_slug":"velmar","kind":"plugin","bundles":)"
        R"([{"name":"Velmar.vst3","id":"CN=Z","path":"/p/Velmar.vst3","format":"vst3"}],"files":[],)"
        R"("version":"1.0","path":"/p"},"system_wide_copies":["/usr/lib/vst3/Velmar.vst3"],"factory":null})");
    EXPECT_EQ(
        update_state_response({"velmar", std::nullopt, std::nullopt, InstallStatus::NotInstalled}),
        R"({"product_slug":"velmar","installed_version":null,"latest_version":null,"status":"not_installed"})");
    // install_status_name writes the name with its quotes into the given string, ready to go
    // straight into JSON.
    std::string name;
    install_status_name(InstallStatus::UpdateAvailable, name);
    EXPECT_EQ(name, R"("update_available")");
}

// The file layout: two spaces of indent, ": " after each key, one member per line and no line feed
// after the closing brace; default settings write "system" and three null folders.
TEST(PrettyWriter, LaysOutSettingsWithTwoSpacesAndNoFinalLineFeed) {
    EXPECT_EQ(settings_file_text({}),
              "{\n  \"theme\": \"system\",\n  \"download_dir\": null,\n  \"plugin_dir\": null,\n"
              "  \"content_dir\": null\n}");
}

// An empty list stays "[]" on one line, while a non-empty one puts each item on its own line one
// level deeper; an empty record list is written as "[]".
TEST(PrettyWriter, WritesEmptyContainersOnOneLine) {
    Installed rec{"velmar_factory", ItemKind::Content, {}, {"/c/a.wav"}, "2", "/c"};
    EXPECT_EQ(installed_file_text({rec}),
              "[\n  {\n    \"product_slug\": \"velmar_factory\",\n    \"kind\": \"content\",\n"
              "    \"bundles\": [],\n    \"files\": [\n      \"/c/a.wav\"\n    ],\n"
              "    \"version\": \"2\",\n    \"path\": \"/c\"\n  }\n]");
    EXPECT_EQ(installed_file_text({}), "[]");
}

// A folder holding a space and quotes survives writing and reading back, and an absent plugin_dir
// comes back empty.
TEST(RoundTrip, SettingsFileReadsBackAsWritten) {
    Settings s{Theme::Dark, "/d", std::nullopt, "/c \"x\""};
    auto back = parse_settings(settings_file_text(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->theme, Theme::Dark);
    EXPECT_EQ(back->download_dir, "/d");
    EXPECT_FALSE(back->plugin_dir);
    EXPECT_EQ(back->content_dir, "/c \"x\"");
}

}  // namespace
}  // namespace hub::records
