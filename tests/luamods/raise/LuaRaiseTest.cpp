// The unwinding the native modules rely on: a Lua error raised from a C++ frame runs the destructors of
// that frame's live locals, and the error still reaches the caller's protected call with its text.
#include "support/luamods/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::luamods {
namespace {

int gDestroyed = 0;

struct CountsItsDestruction {
    ~CountsItsDestruction() { ++gDestroyed; }
};

// Raises with non-trivial locals alive, as the modules' parsers do (a stack of open groups, a buffer).
int RaiseWithLiveLocals(lua_State* L) {
    CountsItsDestruction guard;
    std::vector<std::string> open{"a group that is still open, long enough to live on the heap"};
    std::string buffer(256, 'x');
    luaL_error(L, "unmatching '(' in format (%d open)", static_cast<int>(open.size() + buffer.size() - 256));
    return 0;
}

TEST(LuaRaise, ErrorsRaisedFromCxxFramesRunTheirDestructorsAndReachTheCaller) {
    test::LuaTestState lua;
    lua_pushcfunction(lua.L, RaiseWithLiveLocals);
    lua_setglobal(lua.L, "raise");
    gDestroyed = 0;
    for (int i = 1; i <= 3; ++i) {
        std::string error = lua.Run("raise()");
        EXPECT_NE(error.find("unmatching '(' in format (1 open)"), std::string::npos) << error;
        EXPECT_EQ(gDestroyed, i) << "the raising frame's locals are destroyed on the way out";
    }
    // The state is still usable after the errors.
    EXPECT_EQ(lua.Eval("return 1 + 1"), "2");
}

} // namespace
} // namespace skiff::luamods
