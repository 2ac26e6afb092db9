// SKIFF_TRY: an error leaves the enclosing function with its text, a value is yielded to the caller.
#include "engine/base/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace skiff::engine {
namespace {

Result<void> Check(bool ok) {
    if (!ok) return MakeError("check failed");
    return {};
}

// Move-only, so the yielded value must be moved out of the result rather than copied.
Result<std::unique_ptr<int>> Make(bool ok, int value) {
    if (!ok) return MakeError("make failed");
    return std::make_unique<int>(value);
}

Result<std::string> Both(bool checkOk, bool makeOk, int* reached) {
    SKIFF_TRY(Check(checkOk));
    ++*reached;
    std::unique_ptr<int> made = SKIFF_TRY(Make(makeOk, 41));
    ++*reached;
    return std::to_string(*made + 1);
}

TEST(ResultTry, YieldsTheValueOrReturnsTheFirstError) {
    struct Case {
        bool checkOk;
        bool makeOk;
        const char* expected; // the value, or the error text
        bool ok;
        int reached;
    };
    const Case cases[] = {
        {true, true, "42", true, 2},
        {false, true, "check failed", false, 0},
        {true, false, "make failed", false, 1},
    };
    for (const Case& c : cases) {
        int reached = 0;
        Result<std::string> result = Both(c.checkOk, c.makeOk, &reached);
        ASSERT_EQ(result.Ok(), c.ok) << c.expected;
        EXPECT_EQ(c.ok ? result.Value() : result.ErrorText(), c.expected);
        EXPECT_EQ(reached, c.reached) << "nothing after a failed step runs";
    }
}

} // namespace
} // namespace skiff::engine
