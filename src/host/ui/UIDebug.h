#pragma once
// The on-screen debug overlay: the last log lines (at most 21, no duplicates) shown in red over the game,
// created by the first line logged through it; once it exists it also echoes the engine's errors. Its
// state is class-wide to callers but belongs to the current app: one overlay per run, and once destroyed,
// logging through it stays off until the next app.

#include "engine/base/Bounds.h"
#include "engine/base/Math.h"
#include "engine/io/Log.h"
#include "engine/object/ScreenObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class UIDebug : public engine::Component {
    SKIFF_COMPONENT(UIDebug)
public:
    ~UIDebug() override;

    static void CreateInstance();
    // One overlay line per line of the text; an empty text is ignored.
    static void Log(std::string_view text);
    // The values' text forms joined by ", " as one line.
    static void Log(const std::vector<std::string>& values);
    static void Clear();
    // Draws a bounding box's rectangle (in the plane of its centre) as four red debug lines for the
    // current frame; they show only in development views (the renderer's debug lines).
    static void DrawBounds(const engine::Bounds& bounds);
    // The lines DrawBounds draws, as pairs of points.
    static std::vector<engine::Vector3> BoundsLines(const engine::Bounds& bounds);

    static const std::vector<std::string>& Lines();
    static UIDebug* Instance();
    static bool Disabled();

    struct Label {
        engine::Rect rect;
        std::string text;
    };
    // What one immediate-mode pass draws: line i in (5, 5 + 20 i, 700, 500), red, size 18, wrapped.
    static std::vector<Label> DrawnLabels();
    static constexpr int FONT_SIZE = 18;
    static constexpr engine::Color TEXT_COLOR{1, 0, 0, 1};
    static constexpr size_t MAX_LINES = 21;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static void AddLine(std::string line);
    engine::LogSubscription mLogSubscription;
    int mDrawerToken = 0;
};

} // namespace skiff::host
