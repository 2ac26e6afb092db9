// The asset-bundle manager as a component: initialization through the manager base, and closing what it
// holds when its component is destroyed.
#include "PackedContent.h"

#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/resources/AssetGameMgr.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

class AssetGameMgrTest : public testing::PackedContentTest {
protected:
    skiff::testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject& main = world.CreateObject("Main");
};

TEST_F(AssetGameMgrTest, InitializeReadsTheBundlesAndMarksTheManagerInitialized) {
    auto& manager = main.AddComponent<AssetGameMgr>();
    EXPECT_EQ(manager.facade, &AppFacade::Instance());
    EXPECT_FALSE(manager.isInit);
    // Before initialization only the flag set works; no path has a bundle yet.
    manager.AddAssetFlag("ui.u3dres");
    EXPECT_EQ(manager.GetAssetBundleName("UI/Main/bg.png"), std::nullopt);

    manager.Initialize();
    EXPECT_TRUE(manager.isInit);
    EXPECT_EQ(manager.GetAssetBundleName("UI/Main/bg.png"), "ui.u3dres");
    ASSERT_NE(manager.LoadAssetBundle("views_panel.u3dres"), nullptr);
    EXPECT_EQ(manager.Cache().ReferenceCount("ui_icons_hero.u3dres"), 1);
    EXPECT_EQ(manager.Cache().FlaggedBundles().size(), 1u);
}

TEST_F(AssetGameMgrTest, DestroyingTheManagerClosesItsBundlesKeepingTheirObjects) {
    auto& manager = main.AddComponent<AssetGameMgr>();
    manager.Initialize();
    auto texture = manager.LoadTexture("UI/Main/bg.png");
    ASSERT_NE(texture, nullptr);
    engine::Ref<engine::AssetBundle> bundle(manager.GetAssetBundle("ui.u3dres"));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->IsUnloaded());

    world.DestroyImmediate(manager);
    EXPECT_FALSE(bundle); // closed and gone
    EXPECT_TRUE(texture->IsAlive());
}

} // namespace
} // namespace skiff::host
