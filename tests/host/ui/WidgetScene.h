#pragma once
// A canvas of 720 x 1280 screen pixels for the widget tests, on a manual clock, with boxes placed by
// their centre in design units from the screen's centre and input pushed through the real event system.

#include "engine/input/InputEvents.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "support/Harness.h"

#include <string>

namespace skiff::host::testing {

class WidgetScene {
public:
    explicit WidgetScene(float step = 0.125f) : harness(step) {
        root = &world.CreateObject("UIRoot", nullptr, engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::GraphicRaycaster>();
    }

    engine::ScreenObject& Box(const std::string& name, engine::ScreenObject* parent, engine::Vector2 centre,
                              engine::Vector2 size, bool image = false) {
        engine::ScreenObject& object =
            world.CreateObject(name, parent != nullptr ? parent : root, engine::TransformKind::Rect);
        object.GetRectTransform()->SetAnchoredPosition(centre);
        object.GetRectTransform()->SetSizeDelta(size);
        if (image) object.AddComponent<engine::Image>();
        return object;
    }

    void Push(const engine::RawInputEvent& event) { engine::InputEvents::Of(harness.GetApp()).Push(event); }
    // One frame with the wheel turned `notches` at the screen point.
    void Wheel(engine::Vector2 at, engine::Vector2 notches) {
        Push(engine::RawInputEvent::WheelAt(at, notches));
        harness.RunFrames(1);
    }
    // Press, `steps` moves to the end point (one a frame), release.
    void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 6) {
        using Type = engine::RawInputEvent::Type;
        Push(engine::RawInputEvent::Pointer(Type::PointerDown, from));
        harness.RunFrames(1);
        for (int i = 1; i <= steps; ++i) {
            Push(engine::RawInputEvent::Pointer(Type::PointerMove, from + (to - from) * (float(i) / float(steps))));
            harness.RunFrames(1);
        }
        Push(engine::RawInputEvent::Pointer(Type::PointerUp, to));
        harness.RunFrames(1);
    }

    engine::LogCapture log;
    skiff::testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject* root = nullptr;
};

} // namespace skiff::host::testing
