// A link planted at the temporary name of settings.json or locations.json is neither written
// through nor moved into place: the file we own stays a regular file and the link's target is
// untouched.

#include <unistd.h>

#include <functional>

#include "preferences/locations_file.hpp"
#include "preferences/preference_changes.hpp"
#include "preferences_fixture.hpp"

namespace hub::preferences::testing {
namespace {

TEST_F(PreferencesTest, APlantedLinkAtTheTemporaryNameIsNotWrittenThrough) {
    struct Case {
        const char* name;
        fs::path file;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"settings.json", settings_file(),
         [&] { return set_theme(app, records::Theme::Dark).has_value(); }},
        {"locations.json", locations_file(), [&] { return record_locations(app).has_value(); }},
    };
    for (const auto& c : cases) {
        const fs::path victim = temp.path() / (std::string("victim-of-") + c.name);
        write_file(victim, "not yours");
        fs::create_directories(c.file.parent_path());
        fs::path planted = c.file;
        planted += "." + std::to_string(::getpid()) + ".tmp";
        fs::create_symlink(victim, planted);

        ASSERT_TRUE(c.save()) << c.name;
        EXPECT_EQ(read_file(victim), "not yours") << c.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file))) << c.name << " became a link";
        EXPECT_FALSE(fs::exists(fs::symlink_status(planted))) << c.name;
    }
}

}  // namespace
}  // namespace hub::preferences::testing
