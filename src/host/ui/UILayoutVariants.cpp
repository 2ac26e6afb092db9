// The geometry of the four virtualised layouts: one column, one row, and the grids that scroll
// vertically (a fixed number of columns) and horizontally (a fixed number of rows).
#include "engine/object/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/UILayout.h"

#include <algorithm>
#include <cmath>

namespace skiff::host {

using engine::RectTransform;
using engine::Vector2;

namespace {

// Rounds towards zero, so an offset smaller than one step does not change the index: -210 with a
// step of 100 gives -2, not -3.
int Trunc(float value) { return static_cast<int>(std::trunc(value)); }
// A partly visible cell counts as a whole one. Callers check that the step is above 0 before
// dividing.
int CeilCount(float length, float step) { return static_cast<int>(std::ceil(length / step)); }

// Anchors and pivot share one point, so the content keeps its own size instead of stretching with
// its parent, and its local origin lies at that point. The cells are anchored to the same point,
// which lets UpdateContent compare their positions directly with CalculateCenter.
void AnchorContent(RectTransform* content, Vector2 anchor) {
    if (content == nullptr) return;
    content->SetAnchorMin(anchor);
    content->SetAnchorMax(anchor);
    content->SetPivot(anchor);
}

// How many spans of 2 x extents a cell `distance` outside the band [-extents, extents] must jump to get
// back into it. A list scrolled further than one span in one change (a fast glide, a rolling number's
// tween) leaves its cells that far behind, and moving them only one span would leave the view empty.
int SpansOutside(float distance, float extents) {
    // Written as a negation so that NaN is refused along with zero. Example: extents 300 and
    // distance -1000 give (1000 - 300) / 600 = 1.17, so 2 spans, and the cell lands at 200, inside
    // the band.
    if (!(extents > 0)) return 0;
    const double spans = std::ceil((std::fabs(static_cast<double>(distance)) - extents) / (2.0 * extents));
    // The cap keeps the conversion to int in range for extreme distances.
    return spans < 1 ? 1 : spans > 1e9 ? 1000000000 : static_cast<int>(spans);
}

// The most spans a cell at `from` may jump towards `limit` (exclusive when `open`) while staying inside.
int SpansAllowed(float from, float limit, float extents, bool open) {
    if (!(extents > 0)) return 0;
    const double room = std::fabs(static_cast<double>(limit) - from) / (2.0 * extents);
    // An open limit must not be reached: from -100 to -1300 with extents 300 the room is exactly 2
    // spans, yet 1 is allowed. A closed limit may be landed on, so the same room would allow 2.
    double spans = open ? std::ceil(room) - 1 : std::floor(room);
    return spans < 0 ? 0 : spans > 1e9 ? 1000000000 : static_cast<int>(spans);
}

} // namespace

// ---- One column ----

bool UILayoutVertical::GeometryValid() const {
    return Step() > 0 ? true : WarnInvalidGeometry("cellHeight + spacing is not above 0");
}

void UILayoutVertical::ApplyAnchoring() {
    if (engine::ScrollView* scroll = mScroll.Get()) {
        scroll->horizontal = false;
        scroll->vertical = true;
    }
    AnchorContent(mContent.Get(), {0.5f, 1});
}

int UILayoutVertical::CalculateChindrenCount() const {
    if (Step() <= 0) return 0;
    // The extra cell covers the moment when the first and last visible cells are both cut off. A
    // viewport of 450 with a step of 100 needs 5 + 1 = 6 cells.
    return std::max(CeilCount(ViewportHeight(), Step()), 0) + 1;
}

int UILayoutVertical::CalculateIndex(Vector2 position) const {
    // Cells lie below the content's top edge, so y is negative and the sign is dropped. With a top
    // padding of 10 and a step of 100, item 2 sits at -210 and gives 2; the padding has to stay
    // below one step for this to hold.
    return Step() > 0 ? std::abs(Trunc(position.y / Step())) : 0;
}

// Half the length of the whole run of cells. Six cells with a step of 100 give 300, so a jump of 2
// x extents is 600 and advances a cell by six items, onto a place no other cell of the run holds.
float UILayoutVertical::CalculateExtents() const { return Step() * 0.5f * static_cast<float>(mChildren.size()); }

void UILayoutVertical::CalculateBounds() {
    // Axis 1 is the height. The last cell has no gap after it, so one spacing comes off: 10 items
    // of 100 with spacing 10 and 20 of padding give 1100 + 20 - 10 = 1110.
    if (RectTransform* content = mContent.Get())
        content->SetSizeWithCurrentAnchors(1, Step() * static_cast<float>(DataCountOrZero()) +
                                                  static_cast<float>(padding.top + padding.bottom) - spacing);
}

void UILayoutVertical::ResetContent() {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        RectTransform* cell = mChildren[i].Get();
        if (cell == nullptr) continue;
        // Cell i takes item i again, whatever it showed before. The cells are anchored at the top
        // centre, so the left padding shifts them from the centre line, not from the left edge.
        PlaceCell(*cell, {static_cast<float>(padding.left),
                          -Step() * static_cast<float>(i) - static_cast<float>(padding.top)});
        UpdateItem(*cell, static_cast<int>(i));
    }
    if (RectTransform* content = mContent.Get()) content->SetAnchoredPosition({content->AnchoredPosition().x, 0});
    // Without this, speed left from a glide would carry the list away from the first item again.
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->StopMovement();
}

void UILayoutVertical::UpdateContent() {
    if (Step() <= 0) return;
    const float extents = CalculateExtents();
    const Vector2 center = CalculateCenter();
    // The place just past the last item. It is an open limit below, while the start, 0, is closed
    // because the first item may sit there.
    const float end = -Step() * static_cast<float>(mDataCount);
    for (auto& entry : mChildren) {
        RectTransform* cell = entry.Get();
        if (cell == nullptr) continue;
        const Vector2 at = cell->AnchoredPosition();
        // The position is the cell's top edge; half a step down is its middle. The result is
        // positive above the viewport's centre and negative below it.
        const float distance = at.y - center.y - Step() * 0.5f;
        float moved = at.y;
        if (distance < -extents) {
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.y, 0, extents, false));
            // No item exists a whole span further on, so near the ends of the list cells rest
            // outside the band until scrolling turns back.
            if (spans < 1) continue;
            moved = at.y + 2 * extents * static_cast<float>(spans);
        } else if (distance > extents) {
            // Example with 6 cells, step 100, 10 items and the centre at -525: the cell at 0 has
            // distance 475, beyond extents 300. It needs 1 span and may take 1 before -1000, so it
            // moves to -600 and shows item index 6.
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.y, end, extents, true));
            if (spans < 1) continue;
            moved = at.y - 2 * extents * static_cast<float>(spans);
        } else {
            continue;
        }
        cell->SetAnchoredPosition({at.x, moved});
        // The index comes from the new position, so the move has to be settled before the script
        // fills the cell.
        UpdateItem(*cell, CalculateIndex({at.x, moved}));
    }
}

// Refresh has already run Cull, so the active cells number no more than the items. Cells keep
// their places and are refilled, which preserves the scroll position.
void UILayoutVertical::RefreshContent() {
    const float extents = CalculateExtents();
    for (auto& entry : mChildren) {
        RectTransform* cell = entry.Get();
        if (cell == nullptr) continue;
        Vector2 at = cell->AnchoredPosition();
        int index = CalculateIndex(at);
        // After the count shrinks, an active cell may stand past the end. One run of cells back
        // brings it to an earlier item: with 6 cells, step 100 and 7 items, the cell at -700 goes
        // to -100, index 1.
        if (index >= mDataCount && cell->GetScreenObject().ActiveSelf()) {
            at.y += 2 * extents;
            cell->SetAnchoredPosition(at);
            index = CalculateIndex(at);
        }
        UpdateItem(*cell, index);
    }
}

// ---- One row ----

bool UILayoutHorizontal::GeometryValid() const {
    return Step() > 0 ? true : WarnInvalidGeometry("cellWidth + spacing is not above 0");
}

void UILayoutHorizontal::ApplyAnchoring() {
    if (engine::ScrollView* scroll = mScroll.Get()) {
        scroll->horizontal = true;
        scroll->vertical = false;
    }
    AnchorContent(mContent.Get(), {0, 0.5f});
}

int UILayoutHorizontal::CalculateChindrenCount() const {
    if (Step() <= 0) return 0;
    // Same count as in the column, taken along the width: the cells that cover the viewport plus
    // one.
    return std::max(CeilCount(ViewportWidth(), Step()), 0) + 1;
}

int UILayoutHorizontal::CalculateIndex(Vector2 position) const {
    return Step() > 0 ? std::abs(Trunc(position.x / Step())) : 0;
}

float UILayoutHorizontal::CalculateExtents() const { return Step() * 0.5f * static_cast<float>(mChildren.size()); }

void UILayoutHorizontal::CalculateBounds() {
    // Axis 0 is the width; as in the column, the spacing after the last cell is taken off.
    if (RectTransform* content = mContent.Get())
        content->SetSizeWithCurrentAnchors(0, Step() * static_cast<float>(DataCountOrZero()) +
                                                  static_cast<float>(padding.left + padding.right) - spacing);
}

void UILayoutHorizontal::ResetContent() {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        RectTransform* cell = mChildren[i].Get();
        if (cell == nullptr) continue;
        // Cells run to the right, so x grows with the index. They are anchored at the left middle,
        // and the top padding moves them down from the centre line.
        PlaceCell(*cell, {Step() * static_cast<float>(i) + static_cast<float>(padding.left),
                          -static_cast<float>(padding.top)});
        UpdateItem(*cell, static_cast<int>(i));
    }
    if (RectTransform* content = mContent.Get()) content->SetAnchoredPosition({0, content->AnchoredPosition().y});
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->StopMovement();
}

void UILayoutHorizontal::UpdateContent() {
    if (Step() <= 0) return;
    const float extents = CalculateExtents();
    const Vector2 center = CalculateCenter();
    const float end = Step() * static_cast<float>(mDataCount);
    for (auto& entry : mChildren) {
        RectTransform* cell = entry.Get();
        if (cell == nullptr) continue;
        const Vector2 at = cell->AnchoredPosition();
        // The position is the cell's left edge, so half a step is added to reach its middle.
        // Negative means left of the viewport's centre.
        const float distance = at.x - center.x + Step() * 0.5f;
        float moved = at.x;
        if (distance < -extents) {
            // Cells left behind on the left jump towards the open end. With 6 cells, step 100, 20
            // items and the centre at 1500, the cell at 0 has distance -1450, needs 2 spans and
            // lands at 1200, index 12.
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.x, end, extents, true));
            if (spans < 1) continue;
            moved = at.x + 2 * extents * static_cast<float>(spans);
        } else if (distance > extents) {
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.x, 0, extents, false));
            if (spans < 1) continue;
            moved = at.x - 2 * extents * static_cast<float>(spans);
        } else {
            continue;
        }
        cell->SetAnchoredPosition({moved, at.y});
        UpdateItem(*cell, CalculateIndex({moved, at.y}));
    }
}

void UILayoutHorizontal::RefreshContent() {
    const float extents = CalculateExtents();
    for (auto& entry : mChildren) {
        RectTransform* cell = entry.Get();
        if (cell == nullptr) continue;
        Vector2 at = cell->AnchoredPosition();
        int index = CalculateIndex(at);
        if (index >= mDataCount && cell->GetScreenObject().ActiveSelf()) {
            // The start lies to the left here, so stepping one run back subtracts.
            at.x -= 2 * extents;
            cell->SetAnchoredPosition(at);
            index = CalculateIndex(at);
        }
        UpdateItem(*cell, index);
    }
}

// ---- Grids ----

bool UILayoutTiled::GeometryValid() const {
    if (W() <= 0 || H() <= 0) return WarnInvalidGeometry("a cell plus its spacing is not above 0 on both axes");
    // A limit of 0 passes without a warning; CalculateChindrenCount then returns 0 and no cells
    // are made.
    if (Limit() < 0) return WarnInvalidGeometry("the column or row limit is below 0");
    return true;
}

void UILayoutTiled::ApplyAnchoring() {
    if (engine::ScrollView* scroll = mScroll.Get()) {
        scroll->horizontal = !mVertical;
        scroll->vertical = mVertical;
    }
    // Both directions use the top left corner, so x grows rightwards and y falls downwards in
    // either grid, and CalculateIndex can read both the same way.
    AnchorContent(mContent.Get(), {0, 1});
}

int UILayoutTiled::Rows(int count) const {
    const int limit = Limit();
    if (limit <= 0 || count <= 0) return 0;
    // Rounds up so a part-filled line counts: 7 items with a limit of 3 give 9 / 3 = 3. In the
    // horizontal grid these lines are columns.
    return (count + limit - 1) / limit;
}

int UILayoutTiled::CalculateChindrenCount() const {
    if (W() <= 0 || H() <= 0 || Limit() <= 0) return 0;
    const int lines = mVertical ? CeilCount(ViewportHeight(), H()) : CeilCount(ViewportWidth(), W());
    // Cells are made in whole lines, so a jump of one span keeps a cell's place within its line. A
    // viewport height of 450, step 100 and 3 columns give 3 x 6 = 18.
    return Limit() * (std::max(lines, 0) + 1);
}

int UILayoutTiled::CalculateIndex(Vector2 position) const {
    if (W() <= 0 || H() <= 0) return 0;
    const int column = Trunc(position.x / W());
    const int row = std::abs(Trunc(position.y / H()));
    // Inverse of CellPosition while the padding stays below a step. With steps of 100, three
    // columns and (200, -400) give 2 + 3 x 4 = 14; in a horizontal grid of two rows, (300, -100)
    // gives 1 + 2 x 3 = 7.
    return mVertical ? column + Limit() * row : row + Limit() * column;
}

float UILayoutTiled::CalculateExtents() const {
    const int limit = Limit();
    // The run is measured in lines, not cells: 18 cells in 3 columns are 6 lines, so extents are
    // 300 for a step of 100.
    const int lines = limit > 0 ? static_cast<int>(mChildren.size()) / limit : 0;
    return (mVertical ? H() : W()) * 0.5f * static_cast<float>(lines);
}

void UILayoutTiled::CalculateBounds() {
    RectTransform* content = mContent.Get();
    if (content == nullptr) return;
    // The size across the scroll uses the full limit even when fewer items exist, so it does not
    // change with the data count.
    const float across = static_cast<float>(Limit());
    const float lines = static_cast<float>(Rows(DataCountOrZero()));
    const float width = static_cast<float>(padding.left + padding.right) - spacing.x;
    const float height = static_cast<float>(padding.top + padding.bottom) - spacing.y;
    if (mVertical) {
        content->SetSizeWithCurrentAnchors(0, W() * across + width);
        content->SetSizeWithCurrentAnchors(1, H() * lines + height);
    } else {
        content->SetSizeWithCurrentAnchors(0, W() * lines + width);
        content->SetSizeWithCurrentAnchors(1, H() * across + height);
    }
}

Vector2 UILayoutTiled::CellPosition(int index) const {
    const int limit = Limit();
    const int along = limit > 0 ? index / limit : 0;
    // With no limit the items fall into a single line, which also avoids dividing by zero.
    const int across = limit > 0 ? index % limit : index;
    const float left = static_cast<float>(padding.left);
    const float top = static_cast<float>(padding.top);
    if (mVertical) return {W() * static_cast<float>(across) + left, -H() * static_cast<float>(along) - top};
    return {W() * static_cast<float>(along) + left, -H() * static_cast<float>(across) - top};
}

void UILayoutTiled::ResetContent() {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        RectTransform* cell = mChildren[i].Get();
        if (cell == nullptr) continue;
        PlaceCell(*cell, CellPosition(static_cast<int>(i)));
        UpdateItem(*cell, static_cast<int>(i));
    }
    if (RectTransform* content = mContent.Get()) {
        const Vector2 at = content->AnchoredPosition();
        // Resets the scrolling axis and leaves the other offset alone.
        content->SetAnchoredPosition(mVertical ? Vector2{at.x, 0} : Vector2{0, at.y});
    }
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->StopMovement();
}

bool UILayoutTiled::MoveAcross(RectTransform& cell, float extents, Vector2 center) {
    const Vector2 at = cell.AnchoredPosition();
    Vector2 moved = at;
    const float span = 2 * extents;
    if (mVertical) {
        const float distance = at.y - center.y - H() * 0.5f;
        if (distance < -extents) {
            // The index check used towards the end is not needed in this direction, since the
            // lines before the last one are full.
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.y, 0, extents, false));
            if (spans < 1) return false;
            moved.y = at.y + span * static_cast<float>(spans);
        } else if (distance > extents) {
            const float end = -H() * static_cast<float>(Rows(mDataCount));
            int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.y, end, extents, true));
            // A cell of the last row's empty places stays where it is, as it would for one span.
            while (spans >= 1 && CalculateIndex({at.x, at.y - span * static_cast<float>(spans)}) >= mDataCount)
                spans -= 1;
            if (spans < 1) return false;
            moved.y = at.y - span * static_cast<float>(spans);
        } else {
            return false;
        }
    } else {
        const float distance = at.x - center.x + W() * 0.5f;
        if (distance < -extents) {
            const float end = W() * static_cast<float>(Rows(mDataCount));
            int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.x, end, extents, true));
            // The end limit admits the last column even if it is part-filled, so the exact place
            // is checked too. With 2 rows, 13 items, 4 columns of cells and step 100, the cell at
            // (200, -100) would reach index 13, which does not exist; spans drops to 0 and it
            // stays.
            while (spans >= 1 && CalculateIndex({at.x + span * static_cast<float>(spans), at.y}) >= mDataCount)
                spans -= 1;
            if (spans < 1) return false;
            moved.x = at.x + span * static_cast<float>(spans);
        } else if (distance > extents) {
            const int spans = std::min(SpansOutside(distance, extents), SpansAllowed(at.x, 0, extents, false));
            if (spans < 1) return false;
            moved.x = at.x - span * static_cast<float>(spans);
        } else {
            return false;
        }
    }
    cell.SetAnchoredPosition(moved);
    UpdateItem(cell, CalculateIndex(moved));
    return true;
}

void UILayoutTiled::UpdateContent() {
    if (W() <= 0 || H() <= 0 || Limit() <= 0) return;
    const float extents = CalculateExtents();
    const Vector2 center = CalculateCenter();
    for (auto& entry : mChildren)
        if (RectTransform* cell = entry.Get()) MoveAcross(*cell, extents, center);
}

void UILayoutTiled::RefreshContent() {
    if (W() <= 0 || H() <= 0 || Limit() <= 0) return;
    const float extents = CalculateExtents();
    const Vector2 center = CalculateCenter();
    for (auto& entry : mChildren) {
        RectTransform* cell = entry.Get();
        if (cell == nullptr) continue;
        // Unlike the single column and row, the grid first brings strays back into the band. A
        // cell moved here is filled by MoveAcross and again below, so onUpdate can run twice for
        // it in one refresh.
        MoveAcross(*cell, extents, center);
        Vector2 at = cell->AnchoredPosition();
        int index = CalculateIndex(at);
        // Steps back whole lines, so the column or row is kept: with 3 columns, 6 lines, step 100
        // and 20 items, the cell at (200, -700) has index 23 and goes to (200, -100), index 5.
        if (index >= mDataCount && cell->GetScreenObject().ActiveSelf()) {
            if (mVertical)
                at.y += 2 * extents;
            else
                at.x -= 2 * extents;
            cell->SetAnchoredPosition(at);
            index = CalculateIndex(at);
        }
        UpdateItem(*cell, index);
    }
}

} // namespace skiff::host
