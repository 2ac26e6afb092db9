#pragma once
// UILayout: a virtualised list on the content of a scroll view. It creates just enough cells from a cell
// template to cover the viewport plus one row, places them, and as the list scrolls moves the cells that
// left one side of the viewport to the other, asking the scripts (onUpdate) to fill them with the item
// now at that place. Items are numbered from 1 for the scripts. The four variants fix the geometry.

#include "engine/base/Math.h"
#include "engine/object/Object.h"
#include "engine/object/ScreenObject.h"
#include "host/ui/RectOffset.h"

#include <functional>
#include <vector>

namespace skiff::engine {
class RectTransform;
class ScrollView;
} // namespace skiff::engine

namespace skiff::host {

// Inner margins of the content, in design units.
using LayoutPadding = RectOffset;

class UILayout : public engine::Component {
public:
    std::function<void(engine::ScreenObject*)> onCreate;
    std::function<void(engine::ScreenObject*, int)> onUpdate;
    LayoutPadding padding;

    // Recreates the cells (now when started, otherwise at start).
    void InvalidateRender();
    // Re-lays the cells for the current data count and scrolls back to the first item (now when
    // started, otherwise at start).
    void InvalidateData();
    void SetDataCount(int count);
    int DataCount() const { return mDataCount; }
    // Takes effect at the next InvalidateData, Refresh or Rebuild.
    void SetDataCountOnly(int count) { mDataCount = count; }
    engine::ScreenObject* ItemRenderer() const { return mItemRenderer.Get(); }
    // A different template recreates the cells; the same one changes nothing.
    void SetItemRenderer(engine::ScreenObject* renderer);
    // Re-lays for the current count, keeping the scroll position.
    void Refresh();
    // Re-lays and scrolls back to the first item.
    void Rebuild();
    // Count 0 and every cell hidden; the content keeps its size until the bounds are next computed.
    void Clear();
    // Recomputes the content size only.
    void InvalidateBounds();

    bool IsStarted() const { return mIsStart; }
    const std::vector<engine::Ref<engine::RectTransform>>& Cells() const { return mChildren; }
    engine::RectTransform* Content() const { return mContent.Get(); }

    // ---- The geometry each variant gives ----
    // The viewport's centre in the content's local space.
    virtual engine::Vector2 CalculateCenter() const;
    virtual int CalculateChindrenCount() const = 0;
    virtual int CalculateIndex(engine::Vector2 position) const = 0;
    virtual float CalculateExtents() const = 0;
    virtual void CalculateBounds() = 0;
    // Every scroll change: moves the cells that left the band around the viewport across it.
    virtual void UpdateContent() = 0;
    virtual void ResetContent() = 0;
    virtual void RefreshContent() = 0;
    // Asks the scripts to fill `cell` with the item of the zero-based `index`, when that item exists.
    virtual void UpdateItem(engine::RectTransform& cell, int index);

protected:
    void Start() override;
    void OnDestroy() override;

    // The variant's scroll axes and the anchoring of the content and of the cells.
    virtual void ApplyAnchoring() = 0;
    // The anchors and pivot every cell gets.
    virtual engine::Vector2 CellAnchor() const = 0;
    // False, with one warning logged, when the cell size or spacing makes a step of zero or less.
    virtual bool GeometryValid() const = 0;

    void CreateCells();
    void Cull();
    void PlaceCell(engine::RectTransform& cell, engine::Vector2 position) const;
    float ViewportWidth() const;
    float ViewportHeight() const;
    int DataCountOrZero() const { return mDataCount > 0 ? mDataCount : 0; }
    // Logs once per layout that its geometry is unusable.
    bool WarnInvalidGeometry(const char* what) const;

public:
    // Internal state, public so the template fields and tests can reach it.
    engine::Ref<engine::ScrollView> mScroll;
    engine::Ref<engine::RectTransform> mScrollTrans;
    engine::Ref<engine::RectTransform> mContent;
    int mDataCount = 0;
    engine::Ref<engine::ScreenObject> mItemRenderer;
    bool mIsStart = false;
    bool mInvalidateRender = false;
    bool mInvalidateData = false;
    std::vector<engine::Ref<engine::RectTransform>> mChildren;

private:
    int mScrollToken = 0;
    mutable bool mWarned = false;
};

class UILayoutVertical : public UILayout {
    SKIFF_COMPONENT(UILayoutVertical)
public:
    float spacing = 0;
    float cellHeight = 100;

    int CalculateChindrenCount() const override;
    int CalculateIndex(engine::Vector2 position) const override;
    float CalculateExtents() const override;
    void CalculateBounds() override;
    void UpdateContent() override;
    void ResetContent() override;
    void RefreshContent() override;

protected:
    void ApplyAnchoring() override;
    engine::Vector2 CellAnchor() const override { return {0.5f, 1}; }
    bool GeometryValid() const override;

private:
    float Step() const { return cellHeight + spacing; }
};

class UILayoutHorizontal : public UILayout {
    SKIFF_COMPONENT(UILayoutHorizontal)
public:
    float spacing = 0;
    float cellWidth = 100;

    int CalculateChindrenCount() const override;
    int CalculateIndex(engine::Vector2 position) const override;
    float CalculateExtents() const override;
    void CalculateBounds() override;
    void UpdateContent() override;
    void ResetContent() override;
    void RefreshContent() override;

protected:
    void ApplyAnchoring() override;
    engine::Vector2 CellAnchor() const override { return {0, 0.5f}; }
    bool GeometryValid() const override;

private:
    float Step() const { return cellWidth + spacing; }
};

// The two grids share their bookkeeping; `Vertical` says which way the grid scrolls.
class UILayoutTiled : public UILayout {
public:
    engine::Vector2 spacing;
    float cellWidth = 100;
    float cellHeight = 100;

    int CalculateChindrenCount() const override;
    int CalculateIndex(engine::Vector2 position) const override;
    float CalculateExtents() const override;
    void CalculateBounds() override;
    void UpdateContent() override;
    void ResetContent() override;
    void RefreshContent() override;

protected:
    explicit UILayoutTiled(bool vertical) : mVertical(vertical) {}
    void ApplyAnchoring() override;
    engine::Vector2 CellAnchor() const override { return {0, 1}; }
    bool GeometryValid() const override;
    virtual int Limit() const = 0;

private:
    float W() const { return cellWidth + spacing.x; }
    float H() const { return cellHeight + spacing.y; }
    int Rows(int count) const;
    engine::Vector2 CellPosition(int index) const;
    // Moves one cell across the band when it left it; returns whether it moved.
    bool MoveAcross(engine::RectTransform& cell, float extents, engine::Vector2 center);

    bool mVertical;
};

class UILayoutVerticalTiled : public UILayoutTiled {
    SKIFF_COMPONENT(UILayoutVerticalTiled)
public:
    UILayoutVerticalTiled() : UILayoutTiled(true) {}
    int columnLimit = 2;

protected:
    int Limit() const override { return columnLimit; }
};

class UILayoutHorizontalTiled : public UILayoutTiled {
    SKIFF_COMPONENT(UILayoutHorizontalTiled)
public:
    UILayoutHorizontalTiled() : UILayoutTiled(false) {}
    int rowLimit = 2;

protected:
    int Limit() const override { return rowLimit; }
};

} // namespace skiff::host
