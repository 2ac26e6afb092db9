// The virtualised layout's life cycle shared by its variants: start, the cell pool, culling, the
// invalidations scripts request, and the viewport centre in the content's space.
#include "host/ui/UILayout.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/ScrollView.h"
#include "host/services/Util.h"

#include <algorithm>
#include <string>

namespace skiff::host {

using engine::RectTransform;
using engine::ScreenObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// A bound on the cells one layout makes, so a cell a hair high in a tall viewport cannot exhaust memory.
constexpr int MAX_CELLS = 4096;

} // namespace

void UILayout::Start() {
    engine::ScrollView* scroll = GetScreenObject().GetComponentInParent<engine::ScrollView>();
    SKIFF_LOG_RETURN_IF(scroll == nullptr, engine::Log::Warning,
                        "UILayout '" + GetScreenObject().Name() + "': no scroll view on the object or above it");
    mScroll = engine::Ref<engine::ScrollView>(scroll);
    mScrollTrans = engine::Ref<RectTransform>(scroll->GetScreenObject().GetRectTransform());
    mContent = engine::Ref<RectTransform>(GetScreenObject().GetRectTransform());
    mScrollToken = scroll->onValueChanged.AddListener([this](Vector2) {
        if (mIsStart) UpdateContent();
    });
    mIsStart = true;
    // The anchoring goes first so the cells are placed in the content's final frame.
    ApplyAnchoring();
    if (mInvalidateRender) {
        mInvalidateRender = false;
        CreateCells();
    }
    if (mInvalidateData) {
        mInvalidateData = false;
        Cull();
        CalculateBounds();
        ResetContent();
    }
}

void UILayout::OnDestroy() {
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->onValueChanged.RemoveListener(mScrollToken);
    onCreate = nullptr;
    onUpdate = nullptr;
}

// ---- Invalidations ----

void UILayout::InvalidateRender() {
    mInvalidateRender = true;
    if (!mIsStart) return;
    mInvalidateRender = false;
    CreateCells();
}

void UILayout::InvalidateData() {
    mInvalidateData = true;
    if (!mIsStart) return;
    mInvalidateData = false;
    Cull();
    CalculateBounds();
    ResetContent();
}

void UILayout::SetDataCount(int count) {
    mDataCount = count;
    InvalidateData();
}

void UILayout::SetItemRenderer(ScreenObject* renderer) {
    if (renderer == mItemRenderer.Get()) return;
    mItemRenderer = engine::Ref<ScreenObject>(renderer);
    InvalidateRender();
}

void UILayout::Refresh() {
    if (!mIsStart) {
        mInvalidateData = true;
        return;
    }
    Cull();
    CalculateBounds();
    RefreshContent();
}

void UILayout::Rebuild() { InvalidateData(); }

void UILayout::Clear() {
    mDataCount = 0;
    for (auto& cell : mChildren)
        if (RectTransform* rect = cell.Get()) rect->GetScreenObject().SetActive(false);
}

void UILayout::InvalidateBounds() {
    if (mIsStart) CalculateBounds();
}

// ---- Cells ----

void UILayout::CreateCells() {
    for (auto& cell : mChildren)
        if (RectTransform* rect = cell.Get()) GetWorld().Destroy(rect->GetScreenObject());
    mChildren.clear();
    ScreenObject* renderer = mItemRenderer.Get();
    RectTransform* content = mContent.Get();
    if (renderer == nullptr || content == nullptr || !GeometryValid()) return;
    int count = CalculateChindrenCount();
    if (count > MAX_CELLS) {
        engine::Log::Warning("UILayout '" + GetScreenObject().Name() + "': " + std::to_string(count) +
                             " cells would be needed; only " + std::to_string(MAX_CELLS) + " are made");
        count = MAX_CELLS;
    }
    mChildren.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        ScreenObject* cell = Util::AddChild(content, renderer);
        if (cell == nullptr || cell->GetRectTransform() == nullptr) continue;
        cell->SetActive(i < mDataCount);
        mChildren.emplace_back(cell->GetRectTransform());
        // The script may destroy the layout from its callback; a copy keeps the function alive meanwhile.
        if (onCreate) {
            auto call = onCreate;
            call(cell);
        }
    }
}

void UILayout::Cull() {
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (RectTransform* rect = mChildren[i].Get())
            rect->GetScreenObject().SetActive(static_cast<int>(i) < mDataCount);
}

void UILayout::PlaceCell(RectTransform& cell, Vector2 position) const {
    const Vector2 anchor = CellAnchor();
    cell.SetAnchorMin(anchor);
    cell.SetAnchorMax(anchor);
    cell.SetPivot(anchor);
    cell.SetAnchoredPosition(position);
}

void UILayout::UpdateItem(RectTransform& cell, int index) {
    if (mDataCount <= 0 || index < 0 || index >= mDataCount || !onUpdate) return;
    onUpdate(&cell.GetScreenObject(), index + 1);
}

float UILayout::ViewportWidth() const {
    const RectTransform* view = mScrollTrans.Get();
    return view != nullptr ? view->GetRect().width : 0;
}

float UILayout::ViewportHeight() const {
    const RectTransform* view = mScrollTrans.Get();
    return view != nullptr ? view->GetRect().height : 0;
}

bool UILayout::WarnInvalidGeometry(const char* what) const {
    if (!mWarned) {
        mWarned = true;
        engine::Log::Warning(std::string(TypeName()) + " '" + GetScreenObject().Name() + "': " + what +
                             "; no cells are made");
    }
    return false;
}

Vector2 UILayout::CalculateCenter() const {
    const RectTransform* view = mScrollTrans.Get();
    const RectTransform* content = mContent.Get();
    if (view == nullptr || content == nullptr) return {};
    const engine::Rect rect = view->GetRect();
    const Vector2 pivot = view->Pivot();
    const float w = rect.width;
    const float h = rect.height;
    // The common tree keeps the content a plain (unrotated, unscaled) descendant of the viewport: the
    // viewport's space then differs from the content's by the offsets on the way down, and the centre is
    // found without building world matrices, which this runs for on every scroll change.
    Vector2 offset{};
    bool plain = true;
    const engine::Transform* node = content;
    for (; node != nullptr && node != view; node = node->Parent()) {
        const engine::Quaternion rotation = node->LocalRotation();
        const Vector3 scale = node->LocalScale();
        if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0 || scale.x != 1 || scale.y != 1) {
            plain = false;
            break;
        }
        if (node == content && node->Parent() == view) {
            // A direct child is placed in the viewport rectangle already at hand.
            const Vector2 anchorMin = content->AnchorMin();
            const Vector2 anchor = anchorMin + (content->AnchorMax() - anchorMin).Scale(content->Pivot());
            offset = offset + rect.Min() + anchor.Scale(rect.Size()) + content->AnchoredPosition();
            continue;
        }
        const Vector3 local = node->LocalPosition();
        offset = offset + Vector2{local.x, local.y};
    }
    if (plain && node == view) return Vector2{w * (0.5f - pivot.x), h * (0.5f - pivot.y)} - offset;
    const Vector3 topLeft{-w * pivot.x, h * (1 - pivot.y), 0};
    const Vector3 bottomRight{w * (1 - pivot.x), -h * pivot.y, 0};
    const Vector3 a = content->InverseTransformPoint(view->TransformPoint(topLeft));
    const Vector3 b = content->InverseTransformPoint(view->TransformPoint(bottomRight));
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

} // namespace skiff::host
