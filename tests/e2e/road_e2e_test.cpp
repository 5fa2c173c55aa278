// A product's whole road in the real window: sign in, install Velmar with its factory library and
// watch the progress on its card and in Downloads, installed and up to date, a newer release,
// uninstall, a failed install explained in the installation details, a session that ends in the
// middle of a job, and the Hub's own update check and hand-over to its installer. Faults and a
// newer release come from the stand-in's admin calls. Screenshots of each step go to the build
// folder's e2e-screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "library_window.hpp"
#include "support/patience.hpp"

namespace hub::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* SESSION_ENDED = "Your session has ended. Please sign in again.";

class RoadEndToEnd : public LibraryWindow {
  protected:
    // Velmar's package stops at each of `holds` (bytes) until release_download(): the download
    // is in flight for as long as the test looks at it, however slowly the machine runs.
    void hold_velmar_download(const std::vector<std::uint64_t>& holds) {
        ASSERT_NO_FATAL_FAILURE(arm({{"method", "GET"},
                                     {"path", VELMAR_FILE},
                                     {"chunk_bytes", 256 * 1024},
                                     {"hold_at", holds},
                                     {"times", 1}}));
    }

    // Waits until the download has stopped at its next hold point.
    void until_download_held() {
        ASSERT_EQ(service_->held_when(1), 1) << "the download never reached its hold point";
    }

    void release_download() { ASSERT_EQ(service_->admin("POST", "/__admin/release").status, 200); }

    // A bar that `read` (a page expression giving an object with "progress") shows, then, once
    // the held download goes on, the same bar further along; or gone, when `may_end`.
    std::pair<Json, Json> progress_moves(const std::string& read, const std::string& what,
                                         bool may_end) {
        const Json first = page("return await __e2e.waitFor(() => { const s = " + read +
                                "; return s?.progress?.value > 0 && s; }, " + js(what) + ");");
        release_download();
        const std::string further =
            "s?.progress?.value > " + std::to_string(first["progress"].value("value", 0.0));
        const std::string ended = may_end ? "!s || !s.progress || " : "";
        const Json later = page("const seen = await __e2e.waitFor(() => { const s = " + read +
                                "; return (" + ended + further + ") && (s ?? 'gone'); }, " +
                                js(what + " to move") + "); await __e2e.painted(); return seen;");
        return {first, later};
    }

    // What the stand-in logged for `path` (everything when empty), oldest first.
    Json requests_to(const std::string& path) {
        const Json log =
            Json::parse(service_->admin("GET", "/__admin/requests").body, nullptr, false);
        Json found = Json::array();
        for (const auto& request : log.is_object() ? log["requests"] : log)
            if (path.empty() || request.value("path", "") == path) found.push_back(request);
        return found;
    }

    // The query the program asks the product list with, as the stand-in logged it.
    void note_products_query() {
        const Json asked = requests_to("/rest/v1/v_my_products");
        ASSERT_FALSE(asked.empty());
        products_query_ = asked.back().value("query", "");
    }

    // The product list as the service answers the program's own query, with Velmar at
    // `version`, served once.
    void publish_velmar(const std::string& version) {
        const std::string& query = products_query_;
        const Json grant = service_->sign_in(auth_test::DEMO_EMAIL, auth_test::DEMO_PASSWORD);
        Json products =
            service_->get("/rest/v1/v_my_products?" + query, grant.value("access_token", ""))
                .json();
        ASSERT_TRUE(products.is_array()) << products.dump();
        for (auto& product : products)
            if (product["product_slug"] == "velmar") product["latest_version"] = version;
        ASSERT_NO_FATAL_FAILURE(arm({{"method", "GET"},
                                     {"path", "/rest/v1/v_my_products"},
                                     {"status", 200},
                                     {"body", products},
                                     {"times", 1}}));
    }

    // The card scrolled fully into view (the status bar would hide its foot), then the picture.
    void shoot_card(const std::string& name, const std::string& file) {
        page("__e2e.card(" + js(name) +
             ").scrollIntoView({block: 'nearest'}); await __e2e.painted(); return true;");
        shoot(file);
    }

    void show_view(const std::string& label) {
        ASSERT_NO_FATAL_FAILURE(click(".sidebar-nav .tab span", label));
        state_when("__e2e.state().sidebarCurrent[0]?.startsWith(" + js(label) + ")",
                   "the view " + label);
    }

    Json details_when(const std::string& condition, const std::string& what) {
        return page("await __e2e.waitFor(() => { const d = __e2e.details(); return d && (" +
                    condition + "); }, " + js(what) +
                    "); await __e2e.painted(); return __e2e.details();");
    }

    void close_details() {
        ASSERT_NO_FATAL_FAILURE(click("dialog.installation-dialog[open] button", "Close"));
        page("await __e2e.waitFor(() => !__e2e.details(), 'the dialog to close'); return true;");
    }

    // Where the isolated environment's LOCALAPPDATA and APPDATA put plug-ins and content.
    std::string products_query_;

    fs::path plugin_folder() const { return temp.path() / "local/Programs/Common/VST3"; }
    fs::path content_folder() const { return temp.path() / "roaming/ZORVA Works/Content"; }
};

TEST_F(RoadEndToEnd, InstallUpdateUninstallFailAndEndTheSession) {
    sign_in_state("the sign-in form");
    ASSERT_NO_FATAL_FAILURE(sign_in_with_form());
    shell_state();
    ASSERT_NO_FATAL_FAILURE(note_products_query());
    Json velmar = card_when("Velmar", "c.primary === 'Install'", "Velmar's Install button");
    EXPECT_EQ(velmar["version"], "v1.4.0");
    shoot("20-road-signed-in");

    // Install: the bar on the card moves with the download's progress events.
    ASSERT_NO_FATAL_FAILURE(hold_velmar_download({1 << 20, 2 << 20}));
    ASSERT_NO_FATAL_FAILURE(click_install("Velmar"));
    ASSERT_NO_FATAL_FAILURE(until_download_held());
    auto [on_card, further_on_card] =
        progress_moves("__e2e.cardState('Velmar')", "the card's bar", false);
    ASSERT_TRUE(further_on_card.is_object()) << further_on_card.dump();
    EXPECT_LT(on_card["progress"]["value"], further_on_card["progress"]["value"]);
    EXPECT_LE(further_on_card["progress"]["value"], further_on_card["progress"]["max"]);
    EXPECT_NE(further_on_card["progressText"].get<std::string>().find(" of "), std::string::npos)
        << further_on_card.dump();
    shoot_card("Velmar", "21-road-card-progress");

    // The same job in Downloads, its bar moving there too, then done.
    ASSERT_NO_FATAL_FAILURE(show_view("Downloads"));
    ASSERT_NO_FATAL_FAILURE(until_download_held());
    auto [listed, further_listed] =
        progress_moves("__e2e.jobs().find((j) => j.list === 'Running' && j.name === 'Velmar')",
                       "Velmar's bar in Downloads", true);
    EXPECT_EQ(listed["stage"], "downloading") << listed.dump();
    EXPECT_FALSE(further_listed.is_null());
    shoot("22-road-downloads-running");
    const Json done = page(
        "return await __e2e.waitFor(() => __e2e.jobs().find((j) => j.list === 'Recent' &&"
        " j.name === 'Velmar'), 'Velmar done in Downloads', 60000);");
    EXPECT_EQ(done["stage"], "done") << done.dump();
    page("await __e2e.painted(); return true;");
    shoot("23-road-downloads-done");

    // Installed and up to date: Reinstall, the details name the plug-in and the library.
    ASSERT_NO_FATAL_FAILURE(show_view("My Products"));
    velmar = card_when("Velmar", "c.primary === 'Reinstall' && !c.progress", "Velmar installed");
    EXPECT_EQ(velmar["version"], "v1.4.0");
    EXPECT_TRUE(fs::exists(plugin_folder() / "Velmar.vst3")) << plugin_folder();
    EXPECT_TRUE(fs::exists(content_folder())) << content_folder();
    ASSERT_NO_FATAL_FAILURE(card_menu("Velmar", "Installation details"));
    Json details = details_when("d.lines.some((l) => l.startsWith('Factory library: '))",
                                "the installed details");
    EXPECT_EQ(details["heading"], "Velmar · Installation details");
    EXPECT_EQ(details["lines"][0], "Installed version: 1.4.0") << details.dump();
    EXPECT_EQ(details["errors"], Json::array());
    shoot("24-road-installed-details");
    ASSERT_NO_FATAL_FAILURE(close_details());

    // Reinstall reuses the staged package and the installed library: nothing is downloaded again.
    ASSERT_EQ(service_->admin("DELETE", "/__admin/requests").status, 200);
    ASSERT_NO_FATAL_FAILURE(click_primary("Velmar", "Reinstall"));
    // The job may end before the page is next read: its two tickets show that it ran.
    EXPECT_TRUE(hub::testing::eventually(
        [&] { return requests_to("/functions/v1/download").size() >= 2; }, 100ms));
    velmar = card_when("Velmar", "c.primary === 'Reinstall' && !c.progress", "Velmar reinstalled");
    EXPECT_FALSE(velmar["menu"].get<std::string>().ends_with("attention needed")) << velmar.dump();
    EXPECT_EQ(requests_to("/functions/v1/download").size(), 2u);
    for (const auto& request : requests_to(""))
        EXPECT_FALSE(request.value("path", "").starts_with("/storage/v1/object/sign/"))
            << request.dump();

    // A newer release in the product list: the card offers the update.
    ASSERT_NO_FATAL_FAILURE(publish_velmar("1.5.0"));
    ASSERT_NO_FATAL_FAILURE(show_view("Downloads"));
    ASSERT_NO_FATAL_FAILURE(show_view("My Products"));
    velmar = card_when("Velmar", "c.primary === 'Update to 1.5.0'", "Update to 1.5.0");
    EXPECT_EQ(velmar["version"], "v1.4.0");
    shoot_card("Velmar", "25-road-update-offered");

    // Uninstall: the card goes back to Install and the bundle is gone.
    ASSERT_NO_FATAL_FAILURE(card_menu("Velmar", "Uninstall"));
    velmar = card_when("Velmar", "c.primary === 'Install' && !c.progress", "Velmar uninstalled");
    EXPECT_FALSE(fs::exists(plugin_folder() / "Velmar.vst3"));
    shoot_card("Velmar", "26-road-uninstalled");

    // A download whose bytes are damaged fails; the details say why.
    ASSERT_NO_FATAL_FAILURE(
        arm({{"method", "GET"}, {"path", SOLENNE_FILE}, {"corrupt_at", 4096}, {"times", 1}}));
    ASSERT_NO_FATAL_FAILURE(click_install("Solenne Strings"));
    card_when("Solenne Strings", "c.menu.endsWith('attention needed') && c.primary === 'Install'",
              "the failed install");
    ASSERT_NO_FATAL_FAILURE(card_menu("Solenne Strings", "Installation details · Attention"));
    details = details_when("d.errors.length > 0", "the failure in the details");
    EXPECT_EQ(details["heading"], "Solenne Strings · Installation details");
    EXPECT_EQ(details["errors"], Json::array({HASH_MISMATCH})) << details.dump();
    EXPECT_EQ(details["lines"][0], "Not installed on this computer.") << details.dump();
    shoot("27-road-failed-install-details");
    ASSERT_NO_FATAL_FAILURE(close_details());
    // Downloads lists the failed job with the same message.
    ASSERT_NO_FATAL_FAILURE(show_view("Downloads"));
    const Json failed = page(
        "return await __e2e.waitFor(() => __e2e.jobs().find((j) => j.name === 'Solenne Strings'),"
        " 'Solenne in Downloads');");
    EXPECT_EQ(failed["list"], "Recent") << failed.dump();
    EXPECT_EQ(failed["stage"], "failed") << failed.dump();
    EXPECT_EQ(failed["status"], HASH_MISMATCH) << failed.dump();
    ASSERT_NO_FATAL_FAILURE(show_view("My Products"));
    // Tried again without the fault, it installs and the card needs no attention any more.
    ASSERT_NO_FATAL_FAILURE(click_install("Solenne Strings"));
    const Json solenne = card_when("Solenne Strings", "c.primary === 'Reinstall' && !c.progress",
                                   "Solenne installed on the second try");
    EXPECT_EQ(solenne["menu"], "More actions for Solenne Strings") << solenne.dump();
    EXPECT_TRUE(fs::exists(plugin_folder() / "Solenne.vst3"));

    // The session ends while Velmar downloads: the factory library's ticket is refused and the
    // refresh token no longer works, so the window goes back to the sign-in form. A staged copy
    // would be reused without downloading, so the first install's copies are cleared first.
    clear_staged_copies();
    ASSERT_NO_FATAL_FAILURE(hold_velmar_download({1 << 20}));
    ASSERT_NO_FATAL_FAILURE(click_install("Velmar"));
    ASSERT_NO_FATAL_FAILURE(until_download_held());
    card_when("Velmar", "c.progress?.value > 0", "the download under way");
    ASSERT_EQ(service_->admin("DELETE", "/__admin/requests").status, 200);
    ASSERT_EQ(service_->admin("POST", "/__admin/expire_tokens").status, 200);
    ASSERT_NO_FATAL_FAILURE(arm({{"method", "POST"},
                                 {"path", "/auth/v1/token"},
                                 {"query", "grant_type=refresh_token"},
                                 {"status", 400},
                                 {"body",
                                  {{"code", 400},
                                   {"error_code", "refresh_token_not_found"},
                                   {"msg", "Invalid Refresh Token: Refresh Token Not Found"}}},
                                 {"times", 0}}));
    ASSERT_NO_FATAL_FAILURE(release_download());
    const Json state = sign_in_state("the sign-in form after the session ended");
    EXPECT_EQ(state["notices"], Json::array({SESSION_ENDED})) << state.dump();
    // What ended it: the factory library's ticket, asked for once the package had arrived.
    const Json tickets = requests_to("/functions/v1/download");
    ASSERT_FALSE(tickets.empty());
    for (const auto& ticket : tickets)
        EXPECT_NE(ticket.value("body", "").find("factory_library"), std::string::npos)
            << ticket.dump();
    EXPECT_GE(service_requests("/auth/v1/token", "grant_type=refresh_token"), 1);
    shoot("29-road-session-ended");

    // Signed in again, the same install goes through.
    ASSERT_EQ(service_->admin("POST", "/__admin/reset").status, 200);
    ASSERT_NO_FATAL_FAILURE(sign_in_with_form());
    shell_state();
    ASSERT_NO_FATAL_FAILURE(click_install("Velmar"));
    velmar = card_when("Velmar", "c.primary === 'Reinstall' && !c.progress",
                       "Velmar installed after signing in again");
    EXPECT_TRUE(fs::exists(plugin_folder() / "Velmar.vst3"));
    close_app();
}

// The status bar's check finds the feed's newer Hub; taking it hands over to its installer (the
// stand-in's only records that it ran) and the program ends.
TEST_F(RoadEndToEnd, CheckForUpdatesFindsAndRunsTheNewerHub) {
    ASSERT_NO_FATAL_FAILURE(sign_in_and_find_the_hub_update());
    EXPECT_EQ(service_requests("/storage/v1/object/public/hub-releases/latest.json"), 1);
    shoot("28-road-hub-update-found");

    ASSERT_NO_FATAL_FAILURE(click(".hub-version button", "Update to 0.2.0"));
    EXPECT_EQ(app_->wait(), 0) << program_stderr();
    const fs::path ran = temp.path() / "update-runs" / "installer-ran";
    EXPECT_TRUE(hub::testing::eventually([&] { return fs::exists(ran); }, 100ms))
        << program_stderr();
}

}  // namespace
}  // namespace hub::e2e
