// Packing the content's shaders and launching a drawn host on them.
#include "ShaderHost.h"

#include "ContentShaders.h"
#include "engine/assets/AssetPool.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/render/RenderService.h"
#include "engine/ui/Canvas.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "support/HostLaunch.h"
#include "support/TestFiles.h"
#include "tools/Pack.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace skiff::host::testing {

namespace fs = std::filesystem;

namespace {

// Packs three content files into a bundle folder, launches a host over the result and gives the
// cases a layer to draw on and frames to read back. SetUp has to succeed before the rest is used,
// since Root, Box and Frame work through the application it creates. Root builds the layer at its
// first call and Box hangs its objects under it.
const fs::path& PackedShaders() {
    // Static, so the folder and the bundles in it last until the program ends and later cases
    // reuse them.
    static skiff::test::ScratchFolder folder;
    static bool packed = false;
    static const fs::path bundles = folder / "bundles";
    if (!packed) {
        const fs::path content = folder / "content";
        skiff::testing::WriteFile(content / "AssetConfig.txt", "Shaders|1");
        fs::create_directories(content / "Shaders");
        for (const char* file : {"OutlineEx.shader", "MaskHollowShader.shader", "MaskHollow.mat"})
            fs::copy_file(ContentShaderPath(file), content / "Shaders" / file);
        std::ostringstream out, err;
        if (tools::Pack(content.string(), bundles.string(), out, err) != 0)
            throw std::runtime_error("the shaders do not pack: " + err.str());
        // Set only after a successful pack; after an exception the next call tries again.
        packed = true;
    }
    return bundles;
}

} // namespace

// Ends the application while its folder, the run context and the log capture still exist.
ShaderHostTest::~ShaderHostTest() { mApplication.reset(); }

void ShaderHostTest::SetUp() {
    LaunchOptions options = test::FixedStepLaunch(mRoot.Path());
    options.screenWidth = WIDTH;
    options.screenHeight = HEIGHT;
    mApplication = test::LaunchOverPackedCache(mRoot.Path(), PackedShaders(), options);
    ASSERT_NE(mApplication, nullptr);
    ASSERT_TRUE(engine::RenderService::Of(App()).StartHeadless()) << "no headless GL ES 3 (Mesa's EGL)";
}

engine::ScreenObject& ShaderHostTest::Root() {
    if (mLayer != nullptr) return *mLayer;
    DepthGameMgr* depth = AppFacade::Instance().GetManager<DepthGameMgr>();
    EXPECT_NE(depth, nullptr);
    EXPECT_NE(depth->UIRoot(), nullptr);
    // Over whatever the start-up screens left under the root.
    mLayer =
        &App().GetWorld().CreateObject("TestLayer", &depth->UIRoot()->GetScreenObject(), engine::TransformKind::Rect);
    engine::RectTransform& rect = *mLayer->GetRectTransform();
    // Anchors on opposite corners with no size delta stretch the layer over its whole parent.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    auto& canvas = mLayer->AddComponent<engine::Canvas>();
    canvas.SetOverrideSorting(true);
    canvas.SetSortingOrder(1000);
    return *mLayer;
}

engine::ScreenObject& ShaderHostTest::Box(const char* name, engine::Vector2 centre, engine::Vector2 size) {
    engine::ScreenObject& object = App().GetWorld().CreateObject(name, &Root(), engine::TransformKind::Rect);
    object.GetRectTransform()->SetAnchoredPosition(centre);
    object.GetRectTransform()->SetSizeDelta(size);
    return object;
}

std::shared_ptr<engine::Texture> ShaderHostTest::Frame() {
    RunFrames(1);
    auto frame = engine::RenderService::Of(App()).CaptureFrame();
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value; the
    // caller still has to check for null.
    EXPECT_NE(frame, nullptr);
    return frame;
}

} // namespace skiff::host::testing
