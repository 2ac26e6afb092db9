// The safe-name check that every outside name passes before it becomes a path.
#include "engine/io/SafePath.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

TEST(SafePath, AcceptsPlainRelativeNamesOnly) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"filever.txt", true},
        {"lua/lua_main.u3dres", true},
        {"a/b/c/d.bytes", true},
        {"..name", true}, // dots inside a segment are fine
        {"name..", true},
        {".hidden", true},
        {"ui main (2).u3dres", true},
        {"\xe4\xb8\xad\xe6\x96\x87.txt", true}, // UTF-8 names
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {".", false},
        {"./x", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {"..\\..\\x", false},
        {"C:x", false},
        {"c:/x", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
        {"a\x7f", false},
        {std::string(1025, 'a'), false},
        {std::string(1024, 'a'), true},
        // Long names, whose bytes are tested several at a time: a refused byte anywhere is found.
        {"ui_bundle_12345.u3dres", true},
        {"ui_bundle_12345\x01.u3dres", false},
        {"ui_bundle_1234\x1f", false},
        {"ui_bundle_12345.u3dre\x7f", false},
        {"ui_bundle_12345\\x.u3dres", false},
        {std::string("ui_bundle\0_12345", 16), false},
        {"ui_bundles_12345/../x", false},
        {"ui_bundles_12345/x", true},
        {"ui bundle \x20\x7e\x80\xff\xc0 name", true},
        {"\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87.u3dres", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeRelativePath(c.name), c.safe) << "'" << c.name << "'";
        // Names of plain bytes may take the short form, which must give the same answer.
        bool plain = true;
        for (char byte : c.name)
            plain &= static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f && byte != '\\' && byte != '/';
        if (plain) {
            EXPECT_EQ(IsSafePlainName(c.name), c.safe) << "'" << c.name << "'";
        }
    }
}

TEST(SafePath, JoinNamesTheRefusedName) {
    auto joined = JoinSafePath("/data/cache", "lua/main.u3dres");
    ASSERT_TRUE(joined.Ok());
    EXPECT_EQ(joined.Value(), std::filesystem::path("/data/cache/lua/main.u3dres"));

    auto refused = JoinSafePath("/data/cache", "../../etc/passwd");
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.ErrorText(), "unsafe name '../../etc/passwd' refused");
}

} // namespace
} // namespace skiff::engine
