// SKIFF_TRY and SKIFF_TRY_PREFIXED: an error leaves the enclosing function with its text (after the caller's
// context), a value is yielded to the caller.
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

// Counts how often the context is built: only a failure may pay for it.
Result<int> Described(bool makeOk, int* contextsBuilt) {
    std::unique_ptr<int> made = SKIFF_TRY_PREFIXED(Make(makeOk, 6), (++*contextsBuilt, std::string("making six: ")));
    return *made;
}

TEST(ResultTry, PrefixedPutsTheContextBeforeTheErrorAndBuildsItOnlyOnFailure) {
    int contextsBuilt = 0;
    Result<int> made = Described(true, &contextsBuilt);
    ASSERT_TRUE(made.Ok());
    EXPECT_EQ(made.Value(), 6);
    EXPECT_EQ(contextsBuilt, 0);

    Result<int> failed = Described(false, &contextsBuilt);
    ASSERT_FALSE(failed.Ok());
    EXPECT_EQ(failed.ErrorText(), "making six: make failed");
    EXPECT_EQ(contextsBuilt, 1);
}

} // namespace
} // namespace skiff::engine
