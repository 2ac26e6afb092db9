#pragma once
// A whole host on a 72 x 128 pixel screen (the UI root's design size 720 x 1280, scale 0.1) whose
// bundles hold the content's Shaders folder (demo/content/Shaders, packed once per program with the
// real pack tool under the configuration Shaders|1), drawn by the headless renderer.

#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/object/ScreenObject.h"
#include "host/startup/HostApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace skiff::host::testing {

class ShaderHostTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 72;
    static constexpr int HEIGHT = 128;

    ~ShaderHostTest() override;
    void SetUp() override;

    void RunFrames(int count) { mApplication->RunFrames(count); }
    engine::App& App() { return mApplication->GetApp(); }
    // A full-screen layer under the UI root, drawn over everything else there.
    engine::ScreenObject& Root();
    // A child of the UI root centred at `centre` (design units from the screen centre), `size` big.
    engine::ScreenObject& Box(const char* name, engine::Vector2 centre, engine::Vector2 size);
    // Runs a frame and reads it back.
    std::shared_ptr<engine::Texture> Frame();

    engine::LogCapture log;
    // What a case changes of the class-wide state ends with it, even when its launch fails.
    skiff::test::RunContext mContext;
    skiff::test::ScratchFolder mRoot;
    std::unique_ptr<HostApplication> mApplication;

private:
    engine::ScreenObject* mLayer = nullptr;
};

} // namespace skiff::host::testing
