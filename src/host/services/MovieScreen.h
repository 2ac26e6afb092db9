#pragma once
// MovieScreen: a movie played full screen on a black background, above every other canvas, the way
// Util.PlayMovie shows it. The picture keeps its proportions inside the screen; a touch anywhere ends the
// movie, as does its end or a movie that does not decode. The object removes itself when done.

#include "engine/assets/VideoClip.h"
#include "engine/media/VideoPlayer.h"
#include "engine/object/Component.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/EventHandlers.h"

#include <memory>

namespace skiff::host {

class MovieScreen : public engine::Component, public engine::IPointerDownHandler {
    SKIFF_COMPONENT(MovieScreen)
public:
    // Above the UI layers' canvases.
    static constexpr int SORTING_ORDER = 32000;

    // Builds the screen at the scene root and starts the movie; nullptr for no clip.
    static MovieScreen* Show(engine::World& world, std::shared_ptr<engine::VideoClip> clip);

    // A touch: a press anywhere on the screen lands on the movie's full-screen background.
    void OnPointerDown(engine::PointerEventData&) override { Cancel(); }
    // Ends the movie now; the object goes at the end of the frame.
    void Cancel();

    engine::VideoPlayer* Player() const { return mPlayer.Get(); }
    engine::RectTransform* Picture() const { return mPicture.Get(); }

protected:
    void Update() override;

private:
    void FitPicture();

    engine::Ref<engine::VideoPlayer> mPlayer;
    engine::Ref<engine::RectTransform> mPicture;
    bool mStarted = false;
    bool mClosing = false;
};

} // namespace skiff::host
