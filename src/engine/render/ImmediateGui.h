#pragma once
// ImmediateGui: what is drawn over everything for one frame only: labels placed in screen pixels from the
// top-left corner (the way immediate-mode UI code lays them out), and debug lines in world space. Drawers
// registered here are asked for their labels once per drawn frame; lines are given per frame and dropped
// after it.

#include "engine/base/Math.h"

#include <functional>
#include <string>
#include <vector>

namespace skiff::engine {

struct LabelStyle {
    Color color = Color::White();
    int fontSize = 14;
    bool wordWrap = false;
};

struct GuiLabel {
    Rect rect; // pixels; x, y is the top-left corner, y grows downwards
    std::string text;
    LabelStyle style;
};

struct DebugLine {
    Vector3 from;
    Vector3 to;
    Color color;
};

class ImmediateGui {
public:
    using Drawer = std::function<void(ImmediateGui&)>;

    // Returns a token for RemoveDrawer.
    int AddDrawer(Drawer drawer);
    void RemoveDrawer(int token);

    // For drawers: one label of this frame.
    void Label(Rect rect, std::string text, const LabelStyle& style) {
        mLabels.push_back({rect, std::move(text), style});
    }
    // A line for the current frame, in world units (screen pixels when the world has no camera).
    void DrawLine(Vector3 from, Vector3 to, Color color) { mLines.push_back({from, to, color}); }

    // Runs the drawers and hands back their labels (the list is emptied first).
    const std::vector<GuiLabel>& CollectLabels();
    const std::vector<DebugLine>& Lines() const { return mLines; }
    // Forgets the frame's lines and labels.
    void EndFrame() {
        mLines.clear();
        mLabels.clear();
    }

private:
    struct Entry {
        int token;
        Drawer drawer;
    };
    std::vector<Entry> mDrawers;
    int mNextToken = 1;
    std::vector<GuiLabel> mLabels;
    std::vector<DebugLine> mLines;
};

} // namespace skiff::engine
