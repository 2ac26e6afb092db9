// Copying a package file into the cache piece by piece: exact copies, a stop between pieces, and a
// missing file, none of which leaves a .part file or a half-written target.
#include "host/boot/PackageCopy.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

TEST(PackageCopy, CopiesInPiecesReplacingTheTargetAndStopsBetweenPiecesLeavingItAlone) {
    ScratchFolder package, cache;
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>('a' + i % 26);
    package.Write("ResFiles/a.bytes", content);
    engine::StreamingAssets assets(package.Path().string());

    cache.Write("a.bytes", "old");
    int asked = 0;
    auto copied = CopyPackageFile(assets, "ResFiles/a.bytes", cache / "a.bytes", 7, [&] { return ++asked < 0; });
    ASSERT_TRUE(copied.Ok()) << copied.ErrorText();
    EXPECT_EQ(cache.Read("a.bytes"), content);
    EXPECT_EQ(asked, 1 + 15) << "asked once before starting and before each of the 15 pieces";

    cache.Write("a.bytes", "old");
    asked = 0;
    auto stopped = CopyPackageFile(assets, "ResFiles/a.bytes", cache / "a.bytes", 7, [&] { return ++asked >= 4; });
    ASSERT_FALSE(stopped.Ok());
    EXPECT_EQ(stopped.ErrorText(), PACKAGE_COPY_STOPPED);
    EXPECT_EQ(asked, 4) << "the copy ends at the first piece after the stop";
    EXPECT_EQ(cache.Read("a.bytes"), "old");
    EXPECT_FALSE(fs::exists(cache / "a.bytes.part"));

    auto missing = CopyPackageFile(assets, "ResFiles/none.bytes", cache / "none.bytes", 7, {});
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("none.bytes"), std::string::npos) << missing.ErrorText();
    EXPECT_FALSE(fs::exists(cache / "none.bytes"));
    EXPECT_FALSE(fs::exists(cache / "none.bytes.part"));
}

} // namespace
} // namespace skiff::host
