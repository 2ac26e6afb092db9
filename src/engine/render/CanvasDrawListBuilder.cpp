// Building a frame's draw list from the canvases: order, screen positions, batching, masks.
#include "engine/render/CanvasDrawListBuilder.h"

#include "engine/object/ScreenObject.h"
#include "engine/object/Transform.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIVertex.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {

// How far back a graphic looks for a batch to join; bounds the cost on screens of many small batches.
constexpr size_t JOIN_SEARCH_LIMIT = 32;

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0..10 and
// 10..20 fail at 10 < 10. Neighbouring tiles therefore do not keep each other from joining earlier
// batches.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// The result also covers the gap between the two: 0..10 and 30..40 become 0..40, so a graphic at
// 15..20 then counts as overlapping. That can cost a batch but never puts a graphic in the wrong
// order.
Rect Union(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The walk starts at the parent, so a mask does not hold for other graphics on its own object.
bool IsStrictAncestor(const ScreenObject& ancestor, const Graphic& graphic) {
    for (Transform* at = graphic.GetTransform().Parent(); at != nullptr; at = at->Parent())
        if (&at->GetScreenObject() == &ancestor) return true;
    return false;
}

// Graphics of other types count as not maskable, and are then neither clipped nor tested against
// the stencil.
bool IsMaskable(const Graphic& graphic) {
    const auto* maskable = dynamic_cast<const MaskableGraphic*>(&graphic);
    return maskable != nullptr && maskable->Maskable();
}

// Text draws from its font's atlas, so its main texture is not asked for. One of the two pointers
// is left null in either case.
TextureSource TextureOf(const Graphic& graphic) {
    if (const auto* text = dynamic_cast<const Text*>(&graphic)) return {nullptr, &text->GetFontFace().Atlas()};
    return {graphic.MainTexture(), nullptr};
}

const Material* MaterialOf(const Graphic& graphic) {
    return graphic.HasOwnMaterial() ? graphic.GetMaterial().get() : nullptr;
}

void Store(float* out, Vector2 v) {
    out[0] = v.x;
    out[1] = v.y;
}

} // namespace

// The list is emptied here and the Add calls append to it. The index ranges of its batches are
// filled in only by Finish, which has to come last.
CanvasDrawListBuilder::CanvasDrawListBuilder(DrawList& list, int screenWidth, int screenHeight)
    : mList(list), mScreenWidth(screenWidth), mScreenHeight(screenHeight) {
    mList.Clear();
}

// A null camera does not mean that nothing is drawn: with visible true, world coordinates are
// taken as screen coordinates. That covers the overlay and also a camera-space canvas without a
// camera. Only a world-space canvas for which no camera is found sets visible to false.
const Camera* CanvasDrawListBuilder::CanvasCamera(const Canvas& canvas, bool& visible) {
    visible = true;
    const Canvas* root = canvas.RootCanvas();
    // A nested canvas takes its mode and camera from its root; one without a root answers for
    // itself.
    if (root == nullptr) root = &canvas;
    switch (root->GetRenderMode()) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root->WorldCamera();
    case RenderMode::WorldSpace: {
        const Camera* camera = root->WorldCamera();
        if (camera == nullptr) camera = Camera::Main(root->GetWorld());
        visible = camera != nullptr;
        return camera;
    }
    }
    return nullptr;
}

void CanvasDrawListBuilder::AddUi(const UiSystem& ui) {
    struct Entry {
        const Canvas* canvas;
        const Camera* camera;
    };
    std::vector<Entry> entries;
    for (const Canvas* canvas : ui.SortingCanvases()) {
        bool visible = true;
        const Camera* camera = CanvasCamera(*canvas, visible);
        if (visible) entries.push_back({canvas, camera});
    }
    // Canvases seen through cameras lie under the overlay; among them a deeper camera draws later.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Canvases with cameras of depth 5 and 1 and an overlay come out as 1, 5, overlay.
        if ((a.camera == nullptr) != (b.camera == nullptr)) return a.camera != nullptr;
        if (a.camera != nullptr && a.camera->Depth() != b.camera->Depth()) return a.camera->Depth() < b.camera->Depth();
        // Equal entries keep the order in which SortingCanvases gave them, as the sort is stable.
        return false;
    });
    for (const Entry& entry : entries) AddCanvas(*entry.canvas);
}

void CanvasDrawListBuilder::AddCanvas(const Canvas& canvas) {
    bool visible = true;
    const Camera* camera = CanvasCamera(canvas, visible);
    if (!visible) return;
    for (const Graphic* graphic : UiSystem::DrawOrder(canvas)) AddGraphic(*graphic, camera);
    // Masks still open are ended here, so that the next canvas starts again at stencil level 0.
    PopMasksNotAbove(nullptr);
}

// There are three results: a box, none with hidden false (no clip applies), and none with hidden
// true (nothing is left to draw). Callers must look at hidden before taking an empty result as
// unclipped.
std::optional<ScissorBox> CanvasDrawListBuilder::ScissorFor(const Graphic& graphic, const Camera* camera,
                                                            bool& hidden) const {
    hidden = false;
    auto clip = RectMask2D::ClipFor(graphic, camera);
    if (!clip) return std::nullopt;
    // Pixel centres inside the rectangle are drawn, as the rasteriser would draw the rectangle itself.
    int x0 = std::clamp(static_cast<int>(std::lround(clip->x)), 0, mScreenWidth);
    int y0 = std::clamp(static_cast<int>(std::lround(clip->y)), 0, mScreenHeight);
    int x1 = std::clamp(static_cast<int>(std::lround(clip->xMax())), 0, mScreenWidth);
    int y1 = std::clamp(static_cast<int>(std::lround(clip->yMax())), 0, mScreenHeight);
    // A clip from 10.4 to 20.6 rounds to 10..21, the 11 pixels whose centres it holds. One from
    // 10.6 to 11.4 rounds to 11..11, holds no centre and hides the graphic.
    if (x1 <= x0 || y1 <= y0) {
        hidden = true;
        return std::nullopt;
    }
    return ScissorBox{x0, y0, x1 - x0, y1 - y0};
}

void CanvasDrawListBuilder::AddGraphic(const Graphic& graphic, const Camera* camera) {
    // Masks that do not enclose this graphic must end first, because the number of open masks is
    // the stencil level used below.
    PopMasksNotAbove(&graphic);
    const Mask* ownMask = nullptr;
    for (const Mask* mask : graphic.GetScreenObject().GetComponents<Mask>())
        if (mask->MaskingGraphic() == &graphic) ownMask = mask;
    bool maskable = IsMaskable(graphic);
    bool hidden = false;
    std::optional<ScissorBox> scissor = maskable ? ScissorFor(graphic, camera, hidden) : std::nullopt;
    if (ownMask != nullptr) {
        // A mask clipped away entirely still nests: its children are hidden by the same clip.
        MaskLevel level{ownMask, &graphic, camera};
        // The level is added before the shape is drawn, so the outermost mask gets reference 1 and
        // one nested in it 2.
        mMasks.push_back(level);
        if (!hidden)
            DrawMaskShape(level, StencilStep::Push, static_cast<int>(mMasks.size()), ownMask->ShowMaskGraphic());
        return;
    }
    if (hidden) return;
    Rect bounds;
    // AppendMesh adds this graphic's indices to mPending from here on, and PlaceTriangles moves
    // them into a batch and cuts mPending back to this length.
    size_t firstIndex = mPending.size();
    uint32_t channels = AdditionalCanvasShaderChannels::None;
    if (const Canvas* canvas = graphic.GetCanvas()) channels = canvas->AdditionalShaderChannels();
    if (!AppendMesh(graphic, camera, channels, bounds)) return;
    DrawBatch state;
    state.material = MaterialOf(graphic);
    state.texture = TextureOf(graphic);
    state.scissor = scissor;
    state.stencil = maskable ? StencilStep::Test : StencilStep::Disabled;
    // A maskable graphic is tested against the number of masks around it: 2 inside two nested
    // masks, 0 outside them all. One that is not maskable leaves the stencil out.
    state.stencilRef = maskable ? static_cast<int>(mMasks.size()) : 0;
    PlaceTriangles(state, firstIndex, bounds, true);
}

// Puts the mesh into the list in screen coordinates and its indices into mPending. When it returns
// false both are as they were before, and bounds is not set.
bool CanvasDrawListBuilder::AppendMesh(const Graphic& graphic, const Camera* camera, uint32_t channels, Rect& bounds) {
    const Mesh& mesh = graphic.GetMesh();
    size_t count = mesh.vertices.size();
    if (count == 0 || mesh.triangles.empty()) return false;
    // One index out of range refuses the whole mesh, before any vertex is written.
    for (int32_t index : mesh.triangles)
        if (index < 0 || static_cast<size_t>(index) >= count) return false;
    Matrix4x4 toWorld = graphic.GetTransform().LocalToWorldMatrix();
    auto base = static_cast<uint32_t>(mList.vertices.size());
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i < count; ++i) {
        RenderVertex vertex{};
        Vector3 world = toWorld.MultiplyPoint(mesh.vertices[i]);
        Vector3 screen = camera != nullptr ? camera->WorldToScreenPoint(world) : world;
        vertex.position[0] = screen.x;
        vertex.position[1] = screen.y;
        vertex.position[2] = 0;
        minX = std::min(minX, screen.x);
        minY = std::min(minY, screen.y);
        maxX = std::max(maxX, screen.x);
        maxY = std::max(maxY, screen.y);
        Color32 color = i < mesh.colors.size() ? mesh.colors[i] : Color32{};
        vertex.color[0] = color.r;
        vertex.color[1] = color.g;
        vertex.color[2] = color.b;
        vertex.color[3] = color.a;
        if (i < mesh.uv0.size()) Store(vertex.uv0, mesh.uv0[i]);
        // These extra channels are copied only when the canvas asks for them and the mesh has a
        // value for the vertex; otherwise they stay zero.
        if ((channels & AdditionalCanvasShaderChannels::TexCoord1) && i < mesh.uv1.size())
            Store(vertex.uv1, mesh.uv1[i]);
        if ((channels & AdditionalCanvasShaderChannels::TexCoord2) && i < mesh.uv2.size())
            Store(vertex.uv2, mesh.uv2[i]);
        if ((channels & AdditionalCanvasShaderChannels::TexCoord3) && i < mesh.uv3.size())
            Store(vertex.uv3, mesh.uv3[i]);
        if ((channels & AdditionalCanvasShaderChannels::Normal) && i < mesh.normals.size()) {
            vertex.normal[0] = mesh.normals[i].x;
            vertex.normal[1] = mesh.normals[i].y;
            vertex.normal[2] = mesh.normals[i].z;
        }
        if ((channels & AdditionalCanvasShaderChannels::Tangent) && i < mesh.tangents.size()) {
            vertex.tangent[0] = mesh.tangents[i].x;
            vertex.tangent[1] = mesh.tangents[i].y;
            vertex.tangent[2] = mesh.tangents[i].z;
            vertex.tangent[3] = mesh.tangents[i].w;
        }
        mList.vertices.push_back(vertex);
    }
    // Infinite bounds would be useless for the overlap test that guards the drawing order. No
    // index has been added yet, so taking back the vertices is enough.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
        mList.vertices.resize(base);
        return false;
    }
    for (int32_t index : mesh.triangles) mPending.push_back(base + static_cast<uint32_t>(index));
    bounds = Rect{minX, minY, maxX - minX, maxY - minY};
    return true;
}

// Looks backwards for a batch of equal state. A graphic may pass over a batch of another state
// only if the two do not overlap; otherwise it starts a new batch at the end.
void CanvasDrawListBuilder::PlaceTriangles(const DrawBatch& state, size_t firstIndex, Rect bounds, bool mayJoin) {
    auto& batches = mList.batches;
    size_t target = batches.size();
    if (mayJoin) {
        size_t searched = 0;
        // Batches before the barrier were placed under another stencil content and are out of
        // reach.
        for (size_t i = batches.size(); i > mBarrier && searched < JOIN_SEARCH_LIMIT; --i, ++searched) {
            const DrawBatch& batch = batches[i - 1];
            // This comes before the overlap test because overlapping a batch of the same state is
            // fine: the new triangles go after those already in it and so draw on top.
            if (batch.SameState(state)) {
                target = i - 1;
                break;
            }
            // Joining anything before this batch would draw the graphic under it.
            if (Overlaps(batch.bounds, bounds)) break;
        }
    }
    if (target == batches.size()) {
        DrawBatch batch = state;
        batch.bounds = bounds;
        batches.push_back(batch);
        // mBatchIndices runs parallel to the batches, so each new batch needs its own entry.
        mBatchIndices.emplace_back();
    } else {
        batches[target].bounds = Union(batches[target].bounds, bounds);
    }
    auto& indices = mBatchIndices[target];
    indices.insert(indices.end(), mPending.begin() + static_cast<std::ptrdiff_t>(firstIndex), mPending.end());
    mPending.resize(firstIndex);
}

// Draws the mask's graphic to raise or lower the stencil. It may not join an earlier batch, since
// its place between the graphics before and after it is what makes the mask work. Only the Push
// can write colour, so the graphic is painted at most once.
void CanvasDrawListBuilder::DrawMaskShape(const MaskLevel& level, StencilStep step, int stencilRef, bool colorWrite) {
    Rect bounds;
    size_t firstIndex = mPending.size();
    if (AppendMesh(*level.graphic, level.camera, AdditionalCanvasShaderChannels::None, bounds)) {
        DrawBatch state;
        state.material = MaterialOf(*level.graphic);
        state.texture = TextureOf(*level.graphic);
        state.stencil = step;
        state.stencilRef = stencilRef;
        state.colorWrite = colorWrite;
        state.alphaClip = true;
        PlaceTriangles(state, firstIndex, bounds, false);
    }
    // Nothing may move across a change of the stencil.
    mBarrier = mList.batches.size();
}

// Ends masks from the innermost outwards until one encloses the graphic; null ends them all. For a
// mask with one child followed by a sibling, the mask is ended when the sibling arrives, before it
// draws.
void CanvasDrawListBuilder::PopMasksNotAbove(const Graphic* graphic) {
    while (!mMasks.empty()) {
        const MaskLevel& top = mMasks.back();
        if (graphic != nullptr && IsStrictAncestor(top.mask->GetScreenObject(), *graphic)) return;
        int level = static_cast<int>(mMasks.size());
        // Copied because pop_back ends the life of the element that top refers to.
        MaskLevel ended = top;
        mMasks.pop_back();
        bool hidden = false;
        // Repeats the decision AddGraphic made: a shape that was clipped away was never pushed, so
        // popping it would unbalance the stencil.
        if (IsMaskable(*ended.graphic)) ScissorFor(*ended.graphic, ended.camera, hidden);
        if (!hidden) DrawMaskShape(ended, StencilStep::Pop, level, false);
    }
}

// Each pair of points is one line, already in screen coordinates. A last point without a partner
// is ignored: 5 points give 2 lines.
void CanvasDrawListBuilder::AddLines(const std::vector<Vector3>& points, Color32 color) {
    if (points.size() < 2) return;
    auto base = static_cast<uint32_t>(mList.vertices.size());
    size_t firstIndex = mPending.size();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        for (size_t end = 0; end < 2; ++end) {
            RenderVertex vertex{};
            vertex.position[0] = points[i + end].x;
            vertex.position[1] = points[i + end].y;
            vertex.color[0] = color.r;
            vertex.color[1] = color.g;
            vertex.color[2] = color.b;
            vertex.color[3] = color.a;
            minX = std::min(minX, vertex.position[0]);
            minY = std::min(minY, vertex.position[1]);
            maxX = std::max(maxX, vertex.position[0]);
            maxY = std::max(maxY, vertex.position[1]);
            mPending.push_back(static_cast<uint32_t>(mList.vertices.size()));
            mList.vertices.push_back(vertex);
        }
    }
    // Here indices were added along with the vertices, so both have to be taken back.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
        mList.vertices.resize(base);
        mPending.resize(firstIndex);
        return;
    }
    DrawBatch state;
    state.primitive = Primitive::Lines;
    state.stencil = StencilStep::Disabled;
    PlaceTriangles(state, firstIndex, Rect{minX, minY, maxX - minX, maxY - minY}, false);
}

// Four vertices in a row make one quad, and a remainder is ignored: 10 vertices give 2 quads.
void CanvasDrawListBuilder::AddQuads(const std::vector<UIVertex>& vertices, TextureSource texture) {
    size_t quads = vertices.size() / 4;
    if (quads == 0) return;
    auto base = static_cast<uint32_t>(mList.vertices.size());
    size_t firstIndex = mPending.size();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i < quads * 4; ++i) {
        const UIVertex& source = vertices[i];
        RenderVertex vertex{};
        vertex.position[0] = source.position.x;
        vertex.position[1] = source.position.y;
        vertex.color[0] = source.color.r;
        vertex.color[1] = source.color.g;
        vertex.color[2] = source.color.b;
        vertex.color[3] = source.color.a;
        Store(vertex.uv0, source.uv0);
        minX = std::min(minX, source.position.x);
        minY = std::min(minY, source.position.y);
        maxX = std::max(maxX, source.position.x);
        maxY = std::max(maxY, source.position.y);
        mList.vertices.push_back(vertex);
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
        mList.vertices.resize(base);
        return;
    }
    for (size_t quad = 0; quad < quads; ++quad) {
        uint32_t first = base + static_cast<uint32_t>(quad * 4);
        // Two triangles that share the diagonal from corner 0 to corner 2; a quad starting at
        // vertex 4 gives 4, 5, 6 and 6, 7, 4.
        for (uint32_t corner : {0u, 1u, 2u, 2u, 3u, 0u}) mPending.push_back(first + corner);
    }
    DrawBatch state;
    state.texture = texture;
    state.stencil = StencilStep::Disabled;
    PlaceTriangles(state, firstIndex, Rect{minX, minY, maxX - minX, maxY - minY}, false);
}

// Later graphics may still join earlier batches, so the indices are kept per batch until now and
// only here laid end to end. Batches of 6 and 12 indices start at 0 and 6.
void CanvasDrawListBuilder::Finish() {
    mList.indices.clear();
    for (size_t i = 0; i < mList.batches.size(); ++i) {
        mList.batches[i].firstIndex = static_cast<uint32_t>(mList.indices.size());
        mList.batches[i].indexCount = static_cast<uint32_t>(mBatchIndices[i].size());
        mList.indices.insert(mList.indices.end(), mBatchIndices[i].begin(), mBatchIndices[i].end());
    }
    // From here on the lists no longer match the batches, so nothing more may be added.
    mBatchIndices.clear();
}

} // namespace skiff::engine
