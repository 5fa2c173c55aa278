#pragma once
// The program's window with the product library's steps: faults of the stand-in, a card's state,
// its buttons and menu, as a user reaches them.

#include <string>

#include "app_window_fixture.hpp"

namespace hub::e2e {

inline constexpr const char* VELMAR_FILE = "/storage/v1/object/sign/product-files/velmar/windows/*";
inline constexpr const char* SOLENNE_FILE =
    "/storage/v1/object/sign/product-files/solenne/windows/*";
inline constexpr const char* HASH_MISMATCH =
    "The download does not match the authenticated release hash.";

class LibraryWindow : public AppWindow {
  protected:
    void arm(const Json& fault) {
        const auto reply = service_->admin("POST", "/__admin/fault", fault);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    Json card(const std::string& name) { return page("return __e2e.cardState(" + js(name) + ");"); }

    Json card_when(const std::string& name, const std::string& condition, const std::string& what) {
        return page("return await __e2e.waitFor(() => { const c = __e2e.cardState(" + js(name) +
                    "); return c && (" + condition + ") && c; }, " + js(what) + ");");
    }

    // A card's menu, then one of its entries. The entries of the closed menu count as hidden, so
    // the entry is looked for only once the press on the menu has opened it.
    void card_menu(const std::string& name, const std::string& entry) {
        const std::string root = "() => __e2e.card(" + js(name) + ")";
        ASSERT_EQ(page("return __e2e.all('.menu-item', undefined, " + root + ").length;"), 0)
            << "the closed menu of " << name << " shows entries";
        click_at(page("return await __e2e.centre('summary', undefined, " + root + ");"),
                 "the menu of " + name);
        click_at(page("return await __e2e.centre('.menu-item', " + js(entry) + ", " + root + ");"),
                 entry);
    }

    void click_primary(const std::string& name, const std::string& label) {
        click_at(page("return await __e2e.centre('button.primary', " + js(label) +
                      ", () => __e2e.card(" + js(name) + "));"),
                 name + "'s " + label);
    }

    void click_install(const std::string& name) { click_primary(name, "Install"); }

    // The download folder's staged packages ("{sha256}.zip"), as a user clearing it would.
    void clear_staged_copies() {
        int removed = 0;
        for (const auto& entry :
             fs::recursive_directory_iterator(temp.path() / "data" / "app.zorvaworks.hub"))
            if (entry.is_regular_file() && entry.path().extension() == ".zip") {
                fs::remove(entry.path());
                ++removed;
            }
        EXPECT_GT(removed, 0) << "no staged copies to clear";
    }
};

}  // namespace hub::e2e
