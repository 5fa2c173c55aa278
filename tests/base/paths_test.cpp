// Paths shown as text and folders made with their parents, on real folders.
#include "base/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace hub {
namespace {

namespace fs = std::filesystem;

struct TextCase {
    std::string native;
    std::string shown;
};

TEST(PathText, KeepsUtf8AndReplacesEveryOtherSequence) {
    const TextCase cases[] = {
        {"/home/ana/Plug-ins", "/home/ana/Plug-ins"},
        {"/home/\xC3\xA9l\xC3\xA8ve", "/home/\xC3\xA9l\xC3\xA8ve"},
        {"/tmp/a\xFF"
         "b",
         "/tmp/a\xEF\xBF\xBD"
         "b"},
        // A sequence cut short is one replacement, the byte after it is kept.
        {"/tmp/\xE2\x82/", "/tmp/\xEF\xBF\xBD/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(path_text(fs::path(c.native)), c.shown) << c.native;
}

TEST(CreateFolder, MakesTheParentsAndAcceptsAFolderThatIsThere) {
    testing::TempDir temp;
    const fs::path folder = temp / "a" / "b" / "c";
    ASSERT_TRUE(create_folder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(create_folder(folder));
}

TEST(CreateFolder, NamesTheFolderAndTheSystemErrorWhenAFileStandsInTheWay) {
    testing::TempDir temp;
    testing::write_file(temp / "file", "x");
    const fs::path folder = temp / "file" / "sub";
    const auto made = create_folder(folder);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), internal_error("could not create " + folder.string() +
                                           ": Not a directory (os error 20)"));
}

}  // namespace
}  // namespace hub
