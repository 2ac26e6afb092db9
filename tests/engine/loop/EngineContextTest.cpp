// A run's context: what the run changes of the engine's class-wide state ends with it, whether the run is
// an App or a context a test makes on its own.
#include "engine/loop/EngineContext.h"

#include "engine/assets/AssetPool.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/WebRequest.h"
#include "engine/loop/App.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace skiff::engine {
namespace {

using namespace std::chrono_literals;

// Takes a snapshot of the engine's static settings, changes them inside a scope that holds a
// context or an App, and compares again once the scope has closed. Now reads the values,
// ChangeEverything alters them and ExpectSame compares two snapshots. A setting added here also
// needs a line in each of those three, or its restoration goes unchecked.
struct ClassWideState {
    PathValues paths;
    std::chrono::milliseconds connect, stall, deadline;
    uint64_t rate;
    bool standardError;

    static ClassWideState Now() {
        // The values must follow the order of the fields. The three timeouts share one type, so
        // swapping two of them would still compile.
        return {Paths::Values(),
                WebRequest::DefaultConnectTimeout(),
                WebRequest::DefaultStallTimeout(),
                WebRequest::DefaultDeadlineBase(),
                WebRequest::DefaultMinimumRate(),
                Log::StandardErrorEnabled()};
    }
};

void ExpectSame(const ClassWideState& now, const ClassWideState& before) {
    // Comparing field by field with EXPECT reports each setting that differs, not just the first.
    EXPECT_EQ(now.paths.streamingAssets, before.paths.streamingAssets);
    EXPECT_EQ(now.paths.persistentData, before.paths.persistentData);
    EXPECT_EQ(now.connect, before.connect);
    EXPECT_EQ(now.stall, before.stall);
    EXPECT_EQ(now.deadline, before.deadline);
    EXPECT_EQ(now.rate, before.rate);
    EXPECT_EQ(now.standardError, before.standardError);
}

// Changes every piece to a value no run starts with, and keeps an asset in the pool.
std::shared_ptr<TextAsset> ChangeEverything(const test::ScratchFolder& folder) {
    Paths::Configure((folder / "package").string(), (folder / "data").string());
    WebRequest::SetDefaultTimeouts(1234ms, 2345ms);
    WebRequest::SetDefaultDeadline(3456ms, 77);
    // Flipping the flag guarantees a change whatever its value was, which a fixed true or false
    // would not.
    Log::SetStandardErrorEnabled(!Log::StandardErrorEnabled());
    // The caller gets a share of its own, so it can still ask the asset whether it is alive after
    // the pool has let go of it.
    auto kept = std::make_shared<TextAsset>("kept", std::vector<uint8_t>{'x'});
    AssetPool::Keep({kept});
    return kept;
}

TEST(EngineContext, WhatARunChangesEndsWithItsContextOrItsApp) {
    test::ScratchFolder folder;
    // Taken once, before both passes, so a change that leaks from the first pass also shows in the
    // second.
    const ClassWideState before = ClassWideState::Now();
    for (bool throughApp : {false, true}) {
        SCOPED_TRACE(throughApp ? "an App" : "a context of its own");
        std::shared_ptr<TextAsset> kept;
        {
            // Just one of the two is filled in each pass. Both end at the closing brace, so the
            // run is over before the comparison.
            std::optional<EngineContext> context;
            std::optional<App> app;
            if (throughApp)
                app.emplace();
            else
                context.emplace();
            kept = ChangeEverything(folder);
            // Confirms that the changes took effect; without this, the comparison after the scope
            // could pass with nothing to restore.
            ASSERT_EQ(Paths::PersistentDataPath(), (folder / "data").string());
            ASSERT_TRUE(AssetPool::IsKept(kept.get()));
        }
        ExpectSame(ClassWideState::Now(), before);
        EXPECT_FALSE(AssetPool::IsKept(kept.get()));
        EXPECT_FALSE(kept->IsAlive()) << "the run's kept assets are destroyed, not only forgotten";
    }
}

TEST(EngineContext, NestedRunsEachPutBackWhatTheyFound) {
    test::ScratchFolder outer, inner;
    const ClassWideState before = ClassWideState::Now();
    {
        EngineContext testCase;
        // The outer run gets values of its own, so the inner one has to return to these. An App
        // that merely reset everything to built-in defaults would pass the test above but fail
        // here, for example with a connect timeout other than 10 s.
        Paths::Configure((outer / "package").string(), (outer / "data").string());
        WebRequest::SetDefaultTimeouts(10s, 30s);
        const ClassWideState caseState = ClassWideState::Now();
        {
            App app;
            ChangeEverything(inner);
        }
        ExpectSame(ClassWideState::Now(), caseState);
    }
    ExpectSame(ClassWideState::Now(), before);
}

} // namespace
} // namespace skiff::engine
