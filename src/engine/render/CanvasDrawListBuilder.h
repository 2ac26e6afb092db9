#pragma once
// CanvasDrawListBuilder: turns the UI of an app into a draw list, back to front: canvases seen through a
// camera first (by camera depth, then sorting order), overlay canvases over them (by sorting order, then
// hierarchy); within a canvas its graphics in drawing order. Each graphic's mesh is moved to screen
// pixels; rectangle masks become scissor boxes and stencil masks become push and pop steps around the
// graphics they clip. A graphic joins an earlier batch of the same material, texture and clip when it
// overlaps nothing drawn in between, so a screen of icons and labels takes a few draw calls.

#include "engine/render/DrawList.h"

#include <vector>

namespace skiff::engine {

class Camera;
class Canvas;
class Graphic;
class Mask;
class UiSystem;
struct Mesh;

class CanvasDrawListBuilder {
public:
    CanvasDrawListBuilder(DrawList& list, int screenWidth, int screenHeight);
    // Writes the batches' index ranges into the list; call once, after the last Add.
    void Finish();

    // Every canvas of the UI system, in order.
    void AddUi(const UiSystem& ui);
    // One sorting canvas and the graphics it draws.
    void AddCanvas(const Canvas& canvas);
    // Line segments in screen pixels (pairs of points), drawn untextured in one colour.
    void AddLines(const std::vector<Vector3>& points, Color32 color);
    // Quads of four vertices each, already in screen pixels (immediate-mode labels).
    void AddQuads(const std::vector<struct UIVertex>& vertices, TextureSource texture);

    // The camera a canvas is seen through (nullptr: an overlay, world units are pixels); `visible` is
    // false for a world-space canvas that no camera shows.
    static const Camera* CanvasCamera(const Canvas& canvas, bool& visible);

private:
    struct MaskLevel {
        const Mask* mask;
        const Graphic* graphic;
        const Camera* camera;
    };

    void AddGraphic(const Graphic& graphic, const Camera* camera);
    // Appends the graphic's mesh and returns its screen bounds; false when it has nothing to draw.
    bool AppendMesh(const Graphic& graphic, const Camera* camera, uint32_t additionalChannels, Rect& bounds);
    // Puts the indices from `firstIndex` on (appended to mPending) into a batch of `state`: an earlier
    // one of the same state when nothing drawn since overlaps `bounds`, else a new one.
    void PlaceTriangles(const DrawBatch& state, size_t firstIndex, Rect bounds, bool mayJoin);
    // Ends the masks in effect that do not enclose `graphic` (all of them for nullptr).
    void PopMasksNotAbove(const Graphic* graphic);
    void DrawMaskShape(const MaskLevel& level, StencilStep step, int stencilRef, bool colorWrite);
    std::optional<ScissorBox> ScissorFor(const Graphic& graphic, const Camera* camera, bool& hidden) const;

    DrawList& mList;
    int mScreenWidth;
    int mScreenHeight;
    std::vector<MaskLevel> mMasks;
    std::vector<std::vector<uint32_t>> mBatchIndices; // per batch until Finish
    std::vector<uint32_t> mPending;                   // the indices of the graphic being added
    // Batches before this index may not take new graphics (a stencil step or a new canvas lies between).
    size_t mBarrier = 0;
};

} // namespace skiff::engine
