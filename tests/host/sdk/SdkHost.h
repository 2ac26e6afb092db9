#pragma once
// What the bridge tests run on: a whole host (built-in first scene, facade, managers) on a fresh data and
// package folder, with a main script that records every "sdkmgr.message" call, and bounded waits for
// requests to real loopback servers.

#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include "engine/io/Log.h"
#include "host/startup/HostApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host::testing {

class SdkHostTest : public ::testing::Test {
protected:
    ~SdkHostTest() override;

    // Launches the host and starts the recording script. `beforeLaunch` runs on the app before its
    // first frame (to attach a native activity, say).
    void Launch(const std::function<void(engine::App&)>& beforeLaunch = {});
    void RunFrames(int count) { mApplication->RunFrames(count); }
    // Runs frames, sleeping a little between them, until the predicate holds or 30 s of real time pass.
    bool RunUntilReal(const std::function<bool()>& predicate);
    engine::App& App() { return mApplication->GetApp(); }

    // Runs code in the host's state; fails the test when it raises.
    void Run(std::string_view code);
    // The message of the error the code raises, or "(no error)".
    std::string ErrorOf(std::string_view code);
    // The "sdkmgr.message" calls so far, each as "NAME" + "\t" + "DATA".
    std::vector<std::string> Messages();

    engine::LogCapture log;
    // What a case changes of the class-wide state ends with it, even when its launch fails.
    skiff::test::RunContext mContext;
    skiff::test::ScratchFolder mRoot;
    std::unique_ptr<HostApplication> mApplication;
};

} // namespace skiff::host::testing
