// `skiff ver`: version lists of real folders, sorted, with published MD5 digests; refusals.
#include "tools/Ver.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace skiff::tools {
namespace {

namespace fs = std::filesystem;
using skiff::test::ScratchFolder;
using skiff::testing::ReadText;
using skiff::testing::WriteFile;

// Known MD5 values written out, so the digests in a list are compared with the standard and not
// with the project's own MD5 code.
constexpr const char* MD5_EMPTY = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char* MD5_ABC = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* MD5_FOX = "9e107d9d372bb6826bd81d3542a419d6"; // "The quick brown fox jumps over the lazy dog"

// Returns the tool's status; the error text is copied out only when a caller asks for it, and
// normal output is dropped.
int RunVer(const fs::path& dir, const fs::path& outFile, std::string* errors = nullptr) {
    std::ostringstream out, err;
    int status = Ver(dir.string(), outFile.string(), out, err);
    if (errors != nullptr) *errors = err.str();
    return status;
}

TEST(Ver, ListsEveryFileSortedByNameWithDigestAndSize) {
    test::ScratchFolder root;
    WriteFile(root / "dir/a.txt", "abc");
    WriteFile(root / "dir/a/b.txt", "The quick brown fox jumps over the lazy dog");
    WriteFile(root / "dir/B.txt", "");
    WriteFile(root / "dir/ui.u3dres", "abc");
    // The list itself, written into the folder it lists, is not listed.
    ASSERT_EQ(RunVer(root / "dir", root / "dir/filever.txt"), 0);
    // The order is by byte value: 'B' sorts before 'a', and a.txt before a/b.txt because '.'
    // (0x2E) is less than '/' (0x2F). Each row is name, digest and size in bytes, and an empty
    // file is listed with size 0.
    EXPECT_EQ(ReadText(root / "dir/filever.txt"), std::string("B.txt|") + MD5_EMPTY + "|0\n" + "a.txt|" + MD5_ABC +
                                                      "|3\n" + "a/b.txt|" + MD5_FOX + "|43\n" + "ui.u3dres|" + MD5_ABC +
                                                      "|3\n");
    // Run again with the list present: the same list.
    std::string first = ReadText(root / "dir/filever.txt");
    // Now filever.txt exists before the run starts; if it were picked up, the list would gain a
    // row.
    ASSERT_EQ(RunVer(root / "dir", root / "dir/filever.txt"), 0);
    EXPECT_EQ(ReadText(root / "dir/filever.txt"), first);

    // An empty folder is not an error: it gives a list file with no rows.
    fs::create_directories(root / "empty");
    ASSERT_EQ(RunVer(root / "empty", root / "empty.txt"), 0);
    EXPECT_EQ(ReadText(root / "empty.txt"), "");
}

TEST(Ver, RefusesNamesAListCannotHoldAndFilesItCannotRead) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* fragment;
    };
    // The bar separates the fields of a row and the line feed ends it, so a name holding either
    // could not be read back from the list.
    const std::vector<Case> cases = {
        {"bar in a name", [](const fs::path& d) { WriteFile(d / "a|b.txt", "x"); }, "'a|b.txt': a name with '|'"},
        {"line feed in a name", [](const fs::path& d) { WriteFile(d / "a\nb.txt", "x"); }, "a line break"},
        {"dangling link", [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / "gone.txt"); },
         "'gone.txt': a link that leads nowhere"},
        {"missing folder", [](const fs::path& d) { fs::remove_all(d); }, "is not a folder"},
        {"link out of the tree",
         [](const fs::path& d) {
             // Written beside the listed folder, so the link has a real target and is refused for
             // where it leads.
             WriteFile(d.parent_path() / "outside.txt", "x");
             fs::create_symlink(d.parent_path() / "outside.txt", d / "link.txt");
         },
         "'link.txt' is a link that leads out of the tree"},
        {"tab in a name", [](const fs::path& d) { WriteFile(d / "a\tb.txt", "x"); }, "a name the client refuses"},
        {"backslash in a name", [](const fs::path& d) { WriteFile(d / "a\\b.txt", "x"); }, "a name the client refuses"},
        {"drive prefix", [](const fs::path& d) { WriteFile(d / "C:x.txt", "x"); },
         "'C:x.txt': a name the client refuses"},
    };
    for (const Case& c : cases) {
        test::ScratchFolder root;
        WriteFile(root / "dir/ok.txt", "ok");
        // Runs after ok.txt is written, because one case removes the whole folder.
        c.make(root / "dir");
        std::string errors;
        EXPECT_EQ(RunVer(root / "dir", root / "list.txt", &errors), 1) << c.what;
        EXPECT_NE(errors.find(c.fragment), std::string::npos) << c.what << ":\n" << errors;
        // Even the rows that could be made, such as ok.txt, must not leave a partial list behind.
        EXPECT_FALSE(fs::exists(root / "list.txt")) << c.what;
    }
}

} // namespace
} // namespace skiff::tools
