#pragma once
// A text dump of the world's UI trees for debugging runs (the --dump-ui option): one line per object,
// indented by depth, with its rectangle and what its UI components show.

#include <string>

namespace skiff::engine {

class World;

// Every root tree that holds a canvas. Each line: the object's name, "(inactive)" for an inactive object,
// its rectangle as [x, y, width, height] in design units of its root canvas (0, 0 at the canvas's
// bottom-left corner; world units for a rectangle outside any canvas), then the canvas, scaler, text
// and slider details, each as `Kind(...)`.
std::string DumpUiTree(World& world);

} // namespace skiff::engine
