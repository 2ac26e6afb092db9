// The full-screen movie's object tree, its fitting and its end.
#include "host/services/MovieScreen.h"

#include "engine/loop/App.h"
#include "engine/media/AudioSource.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace skiff::host {

// Builds a canvas with a black background and a picture that carries the video player and its
// sound, then watches the player until the movie is over. Show wires everything and starts
// preparation; Update then refits the picture and looks for the end on every call. A touch, a
// decoding error and the normal end all lead to Cancel, which acts once and destroys the root
// together with its children.
MovieScreen* MovieScreen::Show(engine::World& world, std::shared_ptr<engine::VideoClip> clip) {
    if (clip == nullptr) return nullptr;
    engine::ScreenObject& root = world.CreateObject("MovieScreen", nullptr, engine::TransformKind::Rect);
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
    canvas.SetSortingOrder(SORTING_ORDER);
    root.AddComponent<engine::GraphicRaycaster>();
    // The black background covers the whole screen and takes every touch.
    engine::ScreenObject& background = world.CreateObject("Background", &root, engine::TransformKind::Rect);
    engine::RectTransform* backgroundRect = background.GetRectTransform();
    backgroundRect->SetAnchorMin({0, 0});
    backgroundRect->SetAnchorMax({1, 1});
    // With the anchors at opposite corners the size delta is added to the parent's size, so zero
    // means exactly as large as the screen.
    backgroundRect->SetSizeDelta({0, 0});
    background.AddComponent<engine::RawImage>().SetColor({0, 0, 0, 1});

    engine::ScreenObject& picture = world.CreateObject("Picture", &root, engine::TransformKind::Rect);
    auto& image = picture.AddComponent<engine::RawImage>();
    auto& sound = picture.AddComponent<engine::AudioSource>();
    // The player feeds this source, so it must not start by itself.
    sound.playOnAwake = false;
    auto& player = picture.AddComponent<engine::VideoPlayer>();
    player.playOnAwake = true;
    player.SetTargetRawImage(&image);
    player.SetTargetAudioSource(0, &sound);

    auto& screen = root.AddComponent<MovieScreen>();
    screen.mPlayer = engine::Ref<engine::VideoPlayer>(&player);
    screen.mPicture = engine::Ref<engine::RectTransform>(picture.GetRectTransform());
    // Connected before the clip is set and prepared, so that an error raised during those steps
    // also closes the screen. The captured reference is to the component on the root, the parent
    // of the player's object.
    player.errorReceived.AddListener([&screen](engine::VideoPlayer&, const std::string&) { screen.Cancel(); });
    player.SetClip(std::move(clip));
    player.Prepare();
    // This does nothing while the player reports no size yet; Update repeats it, which also
    // follows a change of the screen size.
    screen.FitPicture();
    return &screen;
}

void MovieScreen::FitPicture() {
    engine::VideoPlayer* player = mPlayer.Get();
    engine::RectTransform* picture = mPicture.Get();
    if (player == nullptr || picture == nullptr || player->Width() <= 0 || player->Height() <= 0) return;
    engine::Vector2 screen = engine::UiSystem::Of(GetApp()).ScreenSize();
    // The smaller ratio keeps the whole picture visible. A 1000x500 movie on a 2000x1500 screen
    // gives min(2, 3) = 2, so it is shown at 2000x1000 with 250 black units above and below.
    float scale =
        std::min(screen.x / static_cast<float>(player->Width()), screen.y / static_cast<float>(player->Height()));
    // Both anchors at the centre make the size delta the picture's actual size.
    picture->SetAnchorMin({0.5f, 0.5f});
    picture->SetAnchorMax({0.5f, 0.5f});
    picture->SetAnchoredPosition({0, 0});
    picture->SetSizeDelta({player->Width() * scale, player->Height() * scale});
}

void MovieScreen::Cancel() {
    // Several causes can arrive before the object is gone, such as a touch and the movie's end;
    // only the first one stops the player and asks for destruction.
    if (mClosing) return;
    mClosing = true;
    if (engine::VideoPlayer* player = mPlayer.Get()) player->Stop();
    GetWorld().Destroy(GetScreenObject());
}

void MovieScreen::Update() {
    engine::VideoPlayer* player = mPlayer.Get();
    if (player == nullptr || mClosing) return;
    FitPicture();
    // A player still preparing is not playing either, so without mStarted the screen would close
    // before the first picture. A paused player does not count as finished.
    if (player->IsPlaying()) mStarted = true;
    // Once it has played, a player that no longer plays has reached the end of the movie.
    if (mStarted && !player->IsPlaying() && !player->IsPaused()) Cancel();
}

} // namespace skiff::host
