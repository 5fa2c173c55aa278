// Keyboard focus in the real window, with real key presses: a control that is busy for a moment
// keeps the focus it had, so the keyboard goes on from there (WebKitGTK moves the focus of a
// control that turns disabled to nowhere, and Tab then found no way back into the page); and Tab
// goes round the page without leaving it.
#include <gtest/gtest.h>

#include <string>

#include "app_window_fixture.hpp"

namespace hub::e2e {
namespace {

// A page expression: the focused element's name when it is a control that is drawn, else null.
constexpr const char* FOCUSED_CONTROL =
    "(() => { const a = document.activeElement;"
    " return a && a.matches('button, summary, input, a[href]') && a.checkVisibility()"
    " ? (a.getAttribute('aria-label') ?? a.textContent.trim()) : null; })()";

class FocusEndToEnd : public AppWindow {
  protected:
    // Waits until a drawn control other than `not_this` has the focus; answers its name.
    std::string focused_control(const std::string& what, const std::string& not_this = "") {
        const Json name =
            page("return await __e2e.waitFor(() => { const name = " + std::string(FOCUSED_CONTROL) +
                 "; return name !== " + js(not_this) + " && name; }, " + js(what) + ");");
        return name.is_string() ? name.get<std::string>() : "";
    }

    // Presses `keys` with the focus on the control named `from`, waits until the focus has moved
    // off it (or out of the page) and answers where it went: the page's focus and its control.
    Json focus_after(const std::string& keys, const std::string& from) {
        if (!input_->key(keys)) ADD_FAILURE() << input_->last_error();
        return page(
            "return await __e2e.waitFor(() => { const name = " + std::string(FOCUSED_CONTROL) +
            "; const page = document.hasFocus();" + " return (!page || name !== " + js(from) +
            ") && { page, control: name }; }, " + js("the focus to leave " + from) + ");");
    }
};

TEST_F(FocusEndToEnd, CheckForUpdatesKeepsTheFocusAndTabGoesOnFromIt) {
    ASSERT_NO_FATAL_FAILURE(sign_in_and_find_the_hub_update());
    EXPECT_EQ(focused_control("the focus on the status bar's link after the check"),
              "Update to 0.2.0");

    // The link is the window's last control: Shift+Tab goes back into the page from it, and Tab
    // comes back to it.
    ASSERT_TRUE(input_->key("shift+Tab"));
    const std::string before = focused_control("a control before the link", "Update to 0.2.0");
    EXPECT_EQ(before.rfind("More actions for ", 0), 0u) << before;
    ASSERT_TRUE(input_->key("Tab"));
    EXPECT_EQ(focused_control("the focus back on the link", before), "Update to 0.2.0");
    shoot("08-focus-after-update-check");
    close_app();
}

// The window holds one page: Tab from its last control goes to its first and Shift+Tab from the
// first to the last, with no press on which nothing has the focus.
TEST_F(FocusEndToEnd, TabWrapsAroundThePageWithNoEmptyStop) {
    // The status bar's link is the last control; a click on it leaves it focused.
    ASSERT_NO_FATAL_FAILURE(sign_in_and_find_the_hub_update());
    ASSERT_EQ(focused_control("the focus on the status bar's link"), "Update to 0.2.0");

    const Json forward = focus_after("Tab", "Update to 0.2.0");
    EXPECT_EQ(forward["page"], true) << "nothing has the focus after Tab";
    EXPECT_EQ(forward["control"], Json("My Products")) << forward.dump();
    const Json back = focus_after("shift+Tab", "My Products");
    EXPECT_EQ(back["page"], true) << "nothing has the focus after Shift+Tab";
    EXPECT_EQ(back["control"], Json("Update to 0.2.0")) << back.dump();
    close_app();
}

}  // namespace
}  // namespace hub::e2e
