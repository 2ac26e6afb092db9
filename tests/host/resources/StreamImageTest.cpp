// The image loaders in a whole host: RawImageLoad on the packed bundles (before and after its start),
// UIStreamImage from the local content server, the streaming assets and bundle bytes the SDK bridge
// hands over; failures switch the object off. The pictures are checked in the textures themselves.
#include "PackedContent.h"

#include "support/AssetFixtures.h"
#include "support/ContentServer.h"

#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/RawImage.h"
#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/resources/AssetGameMgr.h"
#include "host/resources/RawImageLoad.h"
#include "host/resources/UIStreamImage.h"
#include "host/startup/HostApplication.h"
#include "host/startup/PreloadView.h"
#include "support/HostLaunch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using engine::Color32;
using engine::testing::MakePng;

// A 3 x 2 picture whose pixel (x, y from the top) is (x * 80, y * 100, 7).
engine::testing::Bytes Picture() {
    // The factors differ for x and y, so a mirrored or flipped picture cannot pass. The largest
    // values, 160 and 100, stay within a byte.
    return MakePng(3, 2, [](int x, int y) { return Color32{uint8_t(x * 80), uint8_t(y * 100), 7, 255}; });
}

// Launches a whole host for each test and advances it frame by frame. MakeImage leaves a loader
// unstarted, so a test can set it up first; the next frame starts it. Loads from bundles and
// streaming assets are checked without waiting, while downloads need RunUntilReal.
class StreamImageTest : public testing::PackedContentTest {
protected:
    void SetUp() override {
        // The bundles must be in the data folder before the host launches and its asset manager
        // reads them.
        PackedContentTest::SetUp();
        LaunchOptions options = test::FixedStepLaunch(mRoot.Path(), "streaming");
        mApplication = std::make_unique<HostApplication>(options);
        ASSERT_TRUE(mApplication->Launch());
        mApplication->RunFrames(1);
        AssetGameMgr* assets = AppFacade::Instance().GetManager<AssetGameMgr>();
        ASSERT_NE(assets, nullptr);
        // Until the manager is initialized no path has a bundle, and RawImageLoad would find no
        // picture.
        assets->Initialize();
    }
    // Takes the host and its world down while the test's folders and log capture still exist.
    // mImage points into that world and must not be used afterwards.
    void TearDown() override { mApplication.reset(); }

    // A UI object with a raw image and the component T, not started yet.
    template <typename T>
    T& MakeImage() {
        // A Rect transform is needed because UIStreamImage sets the object's size from the
        // picture.
        engine::ScreenObject& object =
            mApplication->GetApp().GetWorld().CreateObject("Picture", nullptr, engine::TransformKind::Rect);
        // The raw image is added before the loader, so it is already there when the loader starts.
        // The object owns it; mImage only points to it.
        mImage = &object.AddComponent<engine::RawImage>();
        return object.AddComponent<T>();
    }
    // Downloads take real time while the host's frames have a fixed step, so this keeps running
    // frames with short sleeps between them. The predicate is tested before the first frame, so a
    // condition that already holds returns at once. After 30 seconds it gives up and returns false
    // instead of hanging.
    bool RunUntilReal(const std::function<bool()>& predicate) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            mApplication->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static void ExpectPicture(const engine::Texture& texture) {
        ASSERT_EQ(texture.Width(), 3);
        ASSERT_EQ(texture.Height(), 2);
        // Row 0 of the file is the top; textures count rows from the bottom.
        EXPECT_EQ(texture.GetPixel32(2, 1).r, 160);
        // Texture pixel (2, 1) is file pixel (2, 0): red 2 * 80 = 160, green 0. Pixel (1, 0) below
        // is file pixel (1, 1), hence green 100.
        EXPECT_EQ(texture.GetPixel32(2, 1).g, 0);
        EXPECT_EQ(texture.GetPixel32(1, 0).g, 100);
        EXPECT_EQ(texture.GetPixel32(1, 0).b, 7);
    }

    engine::LogCapture log;
    std::unique_ptr<HostApplication> mApplication;
    engine::RawImage* mImage = nullptr;
};

TEST_F(StreamImageTest, RawImageLoadLoadsOnceAtStartThenAtEachChange) {
    RawImageLoad& loader = MakeImage<RawImageLoad>();
    loader.set_source("UI/Main/bg.png");
    EXPECT_EQ(mImage->GetTexture(), nullptr); // not started: only marked
    EXPECT_TRUE(loader.m_IsDirty);
    // The first frame starts the component, which loads the marked source and clears the mark.
    mApplication->RunFrames(1);
    ASSERT_NE(mImage->GetTexture(), nullptr);
    EXPECT_EQ(mImage->GetTexture()->Width(), 8);
    EXPECT_FALSE(loader.m_IsDirty);
    // Taken at start with the asset-bundle manager, though nothing reads it.
    ASSERT_NE(loader.gamemgr.Get(), nullptr);
    EXPECT_EQ(loader.gamemgr.Get(), AppFacade::Instance().GetManager<MainGameMgr>());
    // Once started, setting the source loads within the call; no frame runs before the check.
    loader.set_source("UI/Main/photo.jpg");
    ASSERT_NE(mImage->GetTexture(), nullptr);
    EXPECT_EQ(mImage->GetTexture()->Width(), 16);
    // A failed load clears the raw image instead of leaving the previous picture showing.
    loader.set_source("UI/Main/absent.png");
    EXPECT_EQ(mImage->GetTexture(), nullptr);
}

TEST_F(StreamImageTest, ATemplateMarkedDirtyLoadsItsSavedSourceAtStart) {
    auto parsed = engine::Template::Parse("Saved", R"({"name": "Saved", "components": [
        {"type": "RectTransform"}, {"type": "RawImage"},
        {"type": "RawImageLoad", "m_Source": "UI/Main/bg.png", "m_IsDirty": true}]})");
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    // The source is a saved string, not an asset reference, so the template can be instantiated
    // without the bundle cache. The saved dirty mark has the same effect as set_source before the
    // start.
    engine::ScreenObject* made = engine::Instantiate(mApplication->GetApp().GetWorld(), **parsed, nullptr);
    ASSERT_NE(made, nullptr);
    mApplication->RunFrames(1);
    auto texture = made->GetComponent<engine::RawImage>()->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 8);
}

TEST_F(StreamImageTest, RemotePicturesAreDownloadedAndFailuresSwitchTheObjectOff) {
    test::ContentServer server;
    const auto picture = Picture();
    server.SetFile("pic.png", std::string(picture.begin(), picture.end()));
    // This file downloads without error and fails only when decoded, unlike missing.png, which the
    // server does not have.
    server.SetFile("junk.png", "not a picture");
    UIStreamImage& stream = MakeImage<UIStreamImage>();
    stream.path = server.Url("missing.png");
    mApplication->RunFrames(1); // starts the download of `path`
    ASSERT_TRUE(RunUntilReal([&] { return !stream.GetScreenObject().ActiveSelf(); }));
    EXPECT_TRUE(log.Contains("Failed to Load Texture: " + server.Url("missing.png") + "\n"));

    // The object is switched off at this point. The call still starts a download, and its success
    // switches the object on again, which is what the wait looks for.
    stream.LoadURL(server.Url("pic.png"));
    ASSERT_TRUE(RunUntilReal([&] { return stream.GetScreenObject().ActiveSelf(); }));
    ASSERT_NE(mImage->GetTexture(), nullptr);
    ExpectPicture(*mImage->GetTexture());
    const engine::Vector2 size = stream.GetScreenObject().GetRectTransform()->SizeDelta();
    // The object takes the picture's size in pixels, 3 x 2.
    EXPECT_EQ(size, (engine::Vector2{3, 2}));

    stream.LoadURL(server.Url("junk.png"));
    ASSERT_TRUE(RunUntilReal([&] { return !stream.GetScreenObject().ActiveSelf(); }));
}

TEST_F(StreamImageTest, PackagedPicturesComeFromTheStreamingAssets) {
    const auto picture = Picture();
    skiff::testing::WriteFile(mRoot / "streaming" / "art" / "pic.png", picture);
    UIStreamImage& stream = MakeImage<UIStreamImage>();
    stream.path = "art/pic.png";
    // A path that is no URL is read from the streaming folder, and the picture is there after the
    // one frame that starts the component.
    mApplication->RunFrames(1);
    ASSERT_NE(mImage->GetTexture(), nullptr);
    ExpectPicture(*mImage->GetTexture());
    stream.LoadStream("art/none.png");
    EXPECT_FALSE(stream.GetScreenObject().ActiveSelf());
    stream.LoadStream("../outside.png");
    EXPECT_FALSE(stream.GetScreenObject().ActiveSelf());
}

TEST_F(StreamImageTest, BundleBytesFromTheBridgeShowTheTextureNamedLikeTheFile) {
    // "ui.u3dres" holds "bg"; copied as "bg.u3dres" its texture is found by the file's name.
    fs::copy_file(testing::PackedBundles() / "ui.u3dres", mRoot / "streaming" / "bg.u3dres");
    // A file that exists but cannot be opened as a bundle: the load below leaves the raw image
    // without a texture.
    mRoot.Write("streaming/broken.u3dres", "not a bundle");
    UIStreamImage& stream = MakeImage<UIStreamImage>();
    // Starts the component with no path set, so that only the explicit calls below load anything.
    mApplication->RunFrames(1);
    stream.LoadStreamAsset("broken.u3dres");
    EXPECT_EQ(mImage->GetTexture(), nullptr);
    // Switched off by hand, so the final check proves that a successful load switches the object
    // on.
    stream.GetScreenObject().SetActive(false);
    stream.LoadStreamAsset("bg.u3dres");
    ASSERT_NE(mImage->GetTexture(), nullptr);
    // The width tells which texture was taken: the same bundle also holds "photo", which is 16
    // wide.
    EXPECT_EQ(mImage->GetTexture()->Width(), 8);
    EXPECT_TRUE(stream.GetScreenObject().ActiveSelf());
    EXPECT_TRUE(log.Contains(" Texture assetname: ================ bg"));
}

TEST_F(StreamImageTest, ThePreloadScreenShowsAStreamedPicture) {
    const auto picture = Picture();
    skiff::testing::WriteFile(mRoot / "streaming" / "splash.png", picture);
    PreloadView* view = nullptr;
    for (engine::ScreenObject* root : mApplication->GetApp().GetWorld().Roots())
        if (view == nullptr) view = root->GetComponentInChildren<PreloadView>(true);
    ASSERT_NE(view, nullptr);
    view->SetPathTexture("splash.png");
    auto* image = view->GetScreenObject().FindChild("RawImage")->GetComponent<engine::RawImage>();
    // No frame runs after SetPathTexture, so the picture has to be in place when that call
    // returns.
    ASSERT_NE(image->GetTexture(), nullptr);
    ExpectPicture(*image->GetTexture());
}

} // namespace
} // namespace skiff::host
