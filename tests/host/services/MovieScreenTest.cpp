// Util.PlayMovie: the movie full screen on black above everything, fitted to the screen, gone at its end
// or at a touch; movies from the package folder or the bundles; unknown ones logged.
#include "MediaHost.h"

#include "engine/input/InputEvents.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "host/services/MovieScreen.h"
#include "host/services/Util.h"
#include "support/AssetFixtures.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

class MovieScreenTest : public MediaHostTest {
protected:
    void SetUp() override { Launch(); }
    MovieScreen* Shown() {
        engine::ScreenObject* object = App().GetWorld().Find("MovieScreen");
        return object != nullptr ? object->GetComponent<MovieScreen>() : nullptr;
    }
};

TEST_F(MovieScreenTest, TheMoviePlaysFullScreenOnBlackAndGoesAtItsEnd) {
    Util::PlayMovie("Video/tiny.mp4");
    MovieScreen* screen = Shown();
    ASSERT_NE(screen, nullptr);
    engine::ScreenObject& root = screen->GetScreenObject();
    EXPECT_EQ(root.GetComponent<engine::Canvas>()->SortingOrder(), MovieScreen::SORTING_ORDER);
    engine::ScreenObject* background = root.FindChild("Background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetComponent<engine::RawImage>()->GetColor(), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(background->GetRectTransform()->AnchorMax(), (engine::Vector2{1, 1}));
    // 32x24 in a 720x1280 screen: as wide as the screen, proportions kept.
    EXPECT_EQ(screen->Picture()->SizeDelta(), (engine::Vector2{720, 540}));

    RunFrames(2);
    EXPECT_TRUE(screen->Player()->IsPlaying());
    auto picture = root.FindChild("Picture")->GetComponent<engine::RawImage>()->GetTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->GetPixel32(16, 20).r, 200) << "the movie's pictures land in the raw image";
    RunFor(1.2);
    EXPECT_EQ(App().GetWorld().Find("MovieScreen"), nullptr);
}

TEST_F(MovieScreenTest, ATouchCancelsTheMovie) {
    Util::PlayMovie("Video/tiny.mp4");
    RunFrames(3);
    MovieScreen* screen = Shown();
    ASSERT_NE(screen, nullptr);
    // A press anywhere, through the event system: the corner is nowhere near the picture.
    engine::InputEvents::Of(App()).Push(
        engine::RawInputEvent::Pointer(engine::RawInputEvent::Type::PointerDown, {5, 5}));
    RunFrames(1);
    EXPECT_EQ(App().GetWorld().Find("MovieScreen"), nullptr);
}

TEST_F(MovieScreenTest, MoviesComeFromThePackageOrTheBundlesAndUnknownOnesAreLogged) {
    skiff::testing::WriteFile(
        mRoot / "package" / "Movies" / "intro.mp4",
        engine::testing::ReadFileBytes(std::string(SKIFF_SOURCE_DIR) + "/tests/engine/media/fixtures/tiny.mp4"));
    Util::PlayMovie("Movies/intro.mp4");
    ASSERT_NE(Shown(), nullptr);
    Shown()->Cancel();
    RunFrames(1);

    for (const char* path : {"Movies/none.mp4", "../outside.mp4", "Video/missing.mp4"}) {
        SCOPED_TRACE(path);
        Util::PlayMovie(path);
        EXPECT_EQ(Shown(), nullptr);
        EXPECT_TRUE(log.Contains(std::string("Util.PlayMovie: no movie '") + path + "'"));
    }
    Util::PlayMovie("Video/broken.mp4");
    RunFrames(2);
    EXPECT_EQ(App().GetWorld().Find("MovieScreen"), nullptr) << "a movie that does not decode goes at once";
}

} // namespace
} // namespace skiff::host::testing
