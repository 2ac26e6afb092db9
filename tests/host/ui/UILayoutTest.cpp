// The virtualised layouts driven by the wheel through the real event system: a screenful plus one row of
// cells for 1,000 items in each geometry, every visible item filled at every frame and each index asked
// for once per pass; the placement edge cases; and bad geometry or missing parts.
#include "host/ui/UILayout.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/WidgetScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace skiff::host {
namespace {

using engine::RectTransform;
using engine::ScreenObject;
using engine::Vector2;

// The wheel acts at a screen position, so the pointer is held over the middle of the list, half of
// 720 and half of 1280.
constexpr Vector2 VIEW_CENTRE{360, 640};

// A 400 x 400 list at the screen's centre, its content and an inactive 100 x 100 cell template.
struct ListScene : testing::WidgetScene {
    // Builds the view, its content and the cell template, then puts the layout on the content.
    // Nothing is laid out yet: the caller still sets the geometry, the renderer and the data count
    // before running the first frame.
    template <typename L>
    L& Make() {
        ScreenObject& view = Box("List", nullptr, {0, 0}, {400, 400}, true);
        scroll = &view.AddComponent<engine::ScrollView>();
        // Without inertia and with clamping, a wheel event moves the content by a fixed distance
        // and the content stops dead at either end. The scroll loop depends on this to notice that
        // it has arrived.
        scroll->inertia = false;
        scroll->movementType = engine::ScrollView::MovementType::Clamped;
        ScreenObject& content = Box("Content", &view, {0, 0}, {400, 400});
        scroll->content = engine::Ref<RectTransform>(content.GetRectTransform());
        cellTemplate = &Box("Render", root, {0, 0}, {100, 100});
        cellTemplate->SetActive(false);
        L& layout = content.AddComponent<L>();
        layout.onCreate = [this](ScreenObject*) { ++created; };
        layout.onUpdate = [this](ScreenObject* cell, int index) {
            filled[cell] = index;
            asked.push_back(index);
        };
        return layout;
    }

    engine::ScrollView* scroll = nullptr;
    ScreenObject* cellTemplate = nullptr;
    int created = 0;
    // Holds the last index given to a cell, counted from 1. An entry stays when its cell is
    // hidden, so a reader must also check that the cell is active.
    std::map<ScreenObject*, int> filled;
    // The indices in the order of the requests, repeats included; tests clear it to look at one
    // step alone.
    std::vector<int> asked;
};

// One layout kind with the numbers the checks need to work out, without asking the layout, where
// an item belongs and whether it can be seen.
struct Geometry {
    const char* name;
    std::function<UILayout&(ListScene&)> make;
    Vector2 forward; // wheel notches that scroll towards the end
    // For a single line this is 400 / 100 + 1 = 5. In a grid with step 110, 400 / 110 rounds up to
    // 4 rows, plus one, times 3 per row: 15.
    int cells;       // a screenful plus one row
    float cellWidth, cellHeight, stepX, stepY;
    int limit; // 1 for the single lines
    bool vertical;
};

// The item's cell position in the content, as ResetContent lays it.
Vector2 ItemPosition(const Geometry& g, int item) {
    // Items count from 0 here. In the vertical grid item 7 has along = 7 / 3 = 2 and across = 7 %
    // 3 = 1, which puts it at {110, -220}; y is negative because the content runs downwards from
    // its top.
    const int along = item / g.limit;
    const int across = item % g.limit;
    if (g.vertical) return {g.limit == 1 ? 0 : g.stepX * float(across), -g.stepY * float(along)};
    return {g.stepX * float(along), g.limit == 1 ? 0 : -g.stepY * float(across)};
}

// Whether the item's cell overlaps the viewport, given the viewport centre in content space.
bool ItemVisible(const Geometry& g, int item, Vector2 centre) {
    // A single line is centred across its list, so its position is the middle of that side and
    // half a cell is taken off to reach the edge. Grid positions are already the top-left corner.
    const Vector2 at = ItemPosition(g, item);
    float left = at.x, top = at.y;
    if (g.limit == 1 && g.vertical) left -= g.cellWidth / 2;
    if (g.limit == 1 && !g.vertical) top += g.cellHeight / 2;
    // Both comparisons are strict, so a cell that just touches the edge does not count. With the
    // centre at y = -200 in the vertical list, item 4 has its top at -400, equal to the lower
    // edge, and is not required to be shown.
    const bool x = left < centre.x + 200 && left + g.cellWidth > centre.x - 200;
    const bool y = top - g.cellHeight < centre.y + 200 && top > centre.y - 200;
    return x && y;
}

class UILayoutScrollTest : public ::testing::TestWithParam<Geometry> {};

// Scrolls each geometry to its end and back, checking the picture after every wheel event and the
// number of fill requests after each pass. Together they catch a cell left with old content as
// well as one filled more often than needed.
TEST_P(UILayoutScrollTest, ThousandItemsScrolledDownAndBackKeepAScreenfulOfCellsFilledWithTheVisibleItems) {
    const Geometry& g = GetParam();
    ListScene scene;
    UILayout& layout = g.make(scene);
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(1000);
    scene.harness.RunFrames(1);
    ASSERT_TRUE(layout.IsStarted());
    // The number of cells depends on the viewport, not on the 1,000 items, and must still be the
    // same after both passes.
    ASSERT_EQ(int(layout.Cells().size()), g.cells);
    EXPECT_EQ(scene.created, g.cells);

    // Every visible item is shown by an active cell at its place, filled with that item.
    auto checkVisible = [&](int frame) {
        // The viewport comes from the layout's own CalculateCenter, so an error there would shift
        // this check too; a separate test below pins that method to worked numbers.
        const Vector2 centre = layout.CalculateCenter();
        for (int item = 0; item < 1000; ++item) {
            if (!ItemVisible(g, item, centre)) continue;
            const Vector2 want = ItemPosition(g, item);
            bool shown = false;
            for (const auto& cell : layout.Cells()) {
                const Vector2 at = cell->AnchoredPosition();
                // Place, active state and content must all hold for the same cell. Items count
                // from 0 in this loop but from 1 in the fill callback, hence item + 1.
                if (std::fabs(at.x - want.x) < 0.01f && std::fabs(at.y - want.y) < 0.01f &&
                    cell->GetScreenObject().ActiveSelf() && scene.filled[&cell->GetScreenObject()] == item + 1)
                    shown = true;
            }
            ASSERT_TRUE(shown) << g.name << ": item " << item + 1 << " not shown at frame " << frame;
        }
    };

    for (int pass = 0; pass < 2; ++pass) {
        // Indices run from 1 to 1,000, so slot 0 stays unused and an index can serve as the
        // subscript directly.
        std::vector<int> askedCount(1001, 0);
        // The first pass counts the fills of the first screenful at the rebuild.
        if (pass == 0)
            for (int index : scene.asked) askedCount[size_t(index)] += 1;
        // Cleared after the rebuild's requests were counted, so those are not added a second time
        // at the end of the pass.
        scene.asked.clear();
        const Vector2 notches = pass == 0 ? g.forward : g.forward * -1.0f;
        // A position the content cannot have, so the first comparison never ends the loop.
        Vector2 last{1e9f, 1e9f};
        // 100,000 units at 80 a frame; the bound is well above what the pass needs.
        for (int frame = 0; frame < 4000; ++frame) {
            scene.Wheel(VIEW_CENTRE, notches);
            checkVisible(frame);
            // A failed ASSERT inside the lambda leaves the lambda only; without this check the
            // loop would go on and report the same failure frame after frame.
            if (::testing::Test::HasFatalFailure()) return;
            const Vector2 now = layout.Content()->AnchoredPosition();
            // Clamping makes the end visible as a wheel event that moves nothing. The vertical
            // list gets there after (100,000 - 400) / 80 = 1,245 frames.
            if (now == last) break;
            last = now;
        }
        // The range is asserted first because the index is used as a subscript right after it.
        for (int index : scene.asked) {
            ASSERT_GE(index, 1);
            ASSERT_LE(index, 1000);
            askedCount[size_t(index)] += 1;
        }
        // Down: the first screenful at the rebuild plus every later item as it comes in; each once.
        // Back up: the items leaving the first screenful behind again, each once.
        for (int index = 1; index <= 1000; ++index) {
            // Going down, each item comes in exactly once. Going up, the items still on screen at
            // the end are already filled and need no new request, so a count of 0 is also right.
            if (pass == 0)
                EXPECT_EQ(askedCount[size_t(index)], 1) << g.name << " down, item " << index;
            else
                EXPECT_LE(askedCount[size_t(index)], 1) << g.name << " up, item " << index;
        }
    }
    // Scrolling must reuse the existing cells: neither the list nor the count of onCreate calls
    // may have grown.
    EXPECT_EQ(int(layout.Cells().size()), g.cells);
    EXPECT_EQ(scene.created, g.cells);
    // Back at the start: the first item is shown again.
    EXPECT_EQ(scene.filled[&layout.Cells()[0]->GetScreenObject()], 1);
}

// stepX is 0 and limit is 1 because a single column has no second position across; the column's
// 400 units are the full width of the view.
Geometry Vertical() {
    return {"vertical", [](ListScene& s) -> UILayout& { return s.Make<UILayoutVertical>(); },
            {0, -4},    5,
            400,        100,
            0,          100,
            1,          true};
}
// Runs along x, so the width and height swap roles, and the wheel needs the opposite sign to move
// towards the end.
Geometry Horizontal() {
    return {"horizontal",
            [](ListScene& s) -> UILayout& { return s.Make<UILayoutHorizontal>(); },
            {0, 4},
            5,
            100,
            400,
            100,
            0,
            1,
            false};
}
// A step is the cell plus its spacing, 100 + 10 = 110, on both axes. The column limit and spacing
// are set before the first frame, when the cells are made.
Geometry VerticalGrid() {
    return {"vertical grid",
            [](ListScene& s) -> UILayout& {
                auto& layout = s.Make<UILayoutVerticalTiled>();
                layout.columnLimit = 3;
                layout.spacing = {10, 10};
                return layout;
            },
            {0, -4},
            15,
            100,
            100,
            110,
            110,
            3,
            true};
}
// The grid turned on its side: items fill a column of 3 before moving right. 1,000 items make 334
// columns, the last of which holds a single item.
Geometry HorizontalGrid() {
    return {"horizontal grid",
            [](ListScene& s) -> UILayout& {
                auto& layout = s.Make<UILayoutHorizontalTiled>();
                layout.rowLimit = 3;
                layout.spacing = {10, 10};
                return layout;
            },
            {0, 4},
            15,
            100,
            100,
            110,
            110,
            3,
            false};
}

INSTANTIATE_TEST_SUITE_P(Geometries, UILayoutScrollTest,
                         ::testing::Values(Vertical(), Horizontal(), VerticalGrid(), HorizontalGrid()),
                         [](const auto& info) {
                             // GoogleTest does not accept spaces in the name of a parameterised
                             // case, so "vertical grid" becomes "vertical_grid".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// ---- Placement edge cases ----

TEST(UILayoutTest, FewItemsHideTheSpareCellsAndSizeTheContent) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVertical>();
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(3);
    scene.harness.RunFrames(1);
    // Five cells exist although there are three items, since the viewport sets their number; the
    // two spare ones are inactive and get no fill request.
    ASSERT_EQ(layout.Cells().size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(layout.Cells()[i]->GetScreenObject().ActiveSelf(), i < 3) << i;
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 300);
    EXPECT_EQ(scene.asked, (std::vector<int>{1, 2, 3}));

    layout.padding = {0, 0, 7, 5};
    layout.spacing = 4;
    layout.SetDataCount(0);
    for (const auto& cell : layout.Cells()) EXPECT_FALSE(cell->GetScreenObject().ActiveSelf());
    // The height is count * (cell + spacing) plus the two vertical paddings less one spacing. With
    // no items that leaves 0 * 104 + 7 + 5 - 4 = 8.
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 7 + 5 - 4);
}

// Pins the exact limit at which a cell is reused. A notch is worth 20 units, so five notches put
// the top cell just outside the view, where it must stay; the sixth makes it wrap.
TEST(UILayoutTest, TheTopCellWrapsOnlyOnceTheListHasScrolledPastOneStep) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVertical>();
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(100);
    scene.harness.RunFrames(1);
    RectTransform* top = layout.Cells()[0].Get();
    scene.asked.clear();
    scene.Wheel(VIEW_CENTRE, {0, -5}); // exactly one step of 100
    EXPECT_FLOAT_EQ(top->AnchoredPosition().y, 0);
    EXPECT_TRUE(scene.asked.empty());
    scene.Wheel(VIEW_CENTRE, {0, -1});
    // The wrapped cell moves by the span of all five cells, 5 * 100, from 0 to -500. That is the
    // place of item 6, the one index asked for.
    EXPECT_FLOAT_EQ(top->AnchoredPosition().y, -500);
    EXPECT_EQ(scene.asked, (std::vector<int>{6}));
}

// A jump of 50 * 20 = 1,000 units is twice the 500 units the five cells span, so moving each cell
// by a single span would leave the view empty.
TEST(UILayoutTest, AJumpOfManySpansInOneChangeStillFillsTheView) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVertical>();
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(100);
    scene.harness.RunFrames(1);
    scene.Wheel(VIEW_CENTRE,
                {0, -50}); // 1,000 units: items 11 to 14 fill the view; 10, just above, is still in the band
    std::vector<int> shown;
    for (const auto& cell : layout.Cells()) shown.push_back(scene.filled[&cell->GetScreenObject()]);
    // Wrapping changes which cell holds which item, so the order of the cells says nothing about
    // the order of the items.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{10, 11, 12, 13, 14}));
    // Position and content must agree after the jump: the cell filled with item 10 has to lie at
    // -100 * 9 = -900.
    for (const auto& cell : layout.Cells())
        EXPECT_FLOAT_EQ(cell->AnchoredPosition().y, -100.0f * float(scene.filled[&cell->GetScreenObject()] - 1));
}

// Seven items in three columns leave the last row with one item, and that row still counts in full
// for the height.
TEST(UILayoutTest, AGridOfSevenItemsInThreeColumnsHasThreeRows) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVerticalTiled>();
    layout.columnLimit = 3;
    layout.spacing = {10, 6};
    layout.padding = {2, 0, 3, 4};
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(7);
    scene.harness.RunFrames(1);
    // Three rows of 100 + 6, plus the paddings 3 and 4, less the spacing after the last row: 318 +
    // 7 - 6 = 319.
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 3 * 106 + 3 + 4 - 6);
    // Three columns of 100 + 10, plus the left padding of 2, less the spacing after the last
    // column: 330 + 2 - 10 = 322.
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().width, 3 * 110 + 2 - 10);
    int visible = 0;
    for (const auto& cell : layout.Cells()) visible += cell->GetScreenObject().ActiveSelf() ? 1 : 0;
    EXPECT_EQ(visible, 7);
    for (int index : scene.asked) EXPECT_LE(index, 7);
    // Scrolled to the end and beyond, no cell is moved to an index past the data.
    for (int i = 0; i < 10; ++i) scene.Wheel(VIEW_CENTRE, {0, -4});
    for (const auto& cell : layout.Cells())
        if (cell->GetScreenObject().ActiveSelf()) {
            // CalculateIndex counts from 0, so the last valid result is 6, while the indices
            // passed to onUpdate go up to 7.
            EXPECT_LT(layout.CalculateIndex(cell->AnchoredPosition()), 7);
        }
}

TEST(UILayoutTest, RefreshAfterTheDataShrankPullsCellsPastTheEndBackAndRefillsThem) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVertical>();
    layout.SetItemRenderer(scene.cellTemplate);
    layout.SetDataCount(20);
    scene.harness.RunFrames(1);
    // The way to the end is 20 * 100 - 400 = 1,600 units; 30 events of 80 would cover 2,400, so
    // the list is certain to be clamped there.
    for (int i = 0; i < 30; ++i) scene.Wheel(VIEW_CENTRE, {0, -4}); // clamped at the end: items 16..20
    // Lowers the count without moving or refilling any cell, which leaves the cells of items 19
    // and 20 past the end until Refresh runs.
    layout.SetDataCountOnly(18);
    scene.asked.clear();
    layout.Refresh();
    for (const auto& cell : layout.Cells()) {
        const int index = layout.CalculateIndex(cell->AnchoredPosition());
        EXPECT_LT(index, 18) << "cell at " << cell->AnchoredPosition().y;
        // Pulling a cell back must not carry it above the start of the content, where there is no
        // item either.
        EXPECT_LE(cell->AnchoredPosition().y, 0);
    }
    for (int index : scene.asked) EXPECT_LE(index, 18);
    // Refresh fills all five cells once, those that did not have to move included.
    EXPECT_EQ(scene.asked.size(), 5u);
}

// Walks through the invalidation calls one by one to show what each of them updates and, just as
// important, what it leaves alone until the next call.
TEST(UILayoutTest, TemplatesClearAndBoundsFollowTheirInvalidations) {
    ListScene scene;
    auto& layout = scene.Make<UILayoutVertical>();
    // Stored straight into the field, as an object template does: no cells until InvalidateRender.
    layout.mItemRenderer = engine::Ref<ScreenObject>(scene.cellTemplate);
    layout.SetDataCount(10);
    scene.harness.RunFrames(1);
    EXPECT_TRUE(layout.Cells().empty());
    layout.InvalidateRender();
    ASSERT_EQ(layout.Cells().size(), 5u);
    RectTransform* first = layout.Cells()[0].Get();
    // Passing the template already in use must keep the same cells; rebuilding them would raise
    // the onCreate count above 5.
    layout.SetItemRenderer(scene.cellTemplate); // the same template: nothing recreated
    EXPECT_EQ(layout.Cells()[0].Get(), first);
    EXPECT_EQ(scene.created, 5);

    layout.InvalidateData();
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 1000);
    // Clear hides the cells at once but leaves the content at its old 10 * 100 height.
    // InvalidateBounds then recomputes it from the emptied list and gets 0.
    layout.Clear();
    for (const auto& cell : layout.Cells()) EXPECT_FALSE(cell->GetScreenObject().ActiveSelf());
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 1000);
    layout.InvalidateBounds();
    EXPECT_FLOAT_EQ(layout.Content()->GetRect().height, 0);
}

// CalculateCenter has to convert the view's centre into content space through whatever lies
// between them, so a viewport that is offset and then scaled is put there.
TEST(UILayoutTest, TheViewportCentreFollowsAScaledViewportBetweenViewAndContent) {
    testing::WidgetScene scene;
    ScreenObject& view = scene.Box("List", nullptr, {0, 0}, {400, 400}, true);
    auto& scroll = view.AddComponent<engine::ScrollView>();
    scroll.movementType = engine::ScrollView::MovementType::Unrestricted; // the content stays put
    ScreenObject& port = scene.Box("Viewport", &view, {0, 100}, {400, 400});
    ScreenObject& content = scene.Box("Content", &port, {0, 0}, {400, 400});
    scroll.content = engine::Ref<RectTransform>(content.GetRectTransform());
    auto& layout = content.AddComponent<UILayoutVertical>();
    scene.harness.RunFrames(1);
    // The layout starts with neither a template nor data; the scroll view above it is enough.
    ASSERT_TRUE(layout.IsStarted());
    // Unscaled, the centre lies 100 + 200 below the content's top.
    EXPECT_NEAR(layout.CalculateCenter().y, -300, 1e-3);
    // Doubled, the view's centre is 50 below the viewport's origin, 250 below the content's top.
    port.GetTransform().SetLocalScale({2, 2, 1});
    EXPECT_NEAR(layout.CalculateCenter().y, -250, 1e-3);
}

// ---- Bad input ----

TEST(UILayoutTest, BadGeometryAndMissingPartsMakeNoCellsAndSaySo) {
    // One setup that must produce no cells. The geometry is changed before the first frame, and a
    // null logged text means the log is not checked for that case.
    struct Case {
        const char* name;
        std::function<UILayout&(ListScene&)> make;
        bool withTemplate;
        const char* logged;
    };
    const Case cases[] = {
        {"zero-height cell",
         [](ListScene& s) -> UILayout& {
             auto& l = s.Make<UILayoutVertical>();
             l.cellHeight = 0;
             return l;
         },
         true, "cellHeight + spacing is not above 0"},
        {"negative width",
         [](ListScene& s) -> UILayout& {
             auto& l = s.Make<UILayoutHorizontal>();
             l.cellWidth = -50;
             return l;
         },
         true, "cellWidth + spacing is not above 0"},
        {"zero-size grid cell",
         [](ListScene& s) -> UILayout& {
             auto& l = s.Make<UILayoutVerticalTiled>();
             l.cellWidth = 0;
             // The check is on cell size plus spacing, so the spacing is zeroed as well to bring
             // the sum on x to 0.
             l.spacing = {0, 0};
             return l;
         },
         true, "not above 0 on both axes"},
        {"negative row limit",
         [](ListScene& s) -> UILayout& {
             auto& l = s.Make<UILayoutHorizontalTiled>();
             l.rowLimit = -1;
             return l;
         },
         true, "limit is below 0"},
        {"no template", [](ListScene& s) -> UILayout& { return s.Make<UILayoutVertical>(); }, false, nullptr},
    };
    for (const Case& c : cases) {
        ListScene scene;
        UILayout& layout = c.make(scene);
        if (c.withTemplate) layout.SetItemRenderer(scene.cellTemplate);
        layout.SetDataCount(50);
        scene.harness.RunFrames(1);
        // Wheel events and a Refresh follow the refused build, as these paths too must neither
        // create cells nor ask for an item.
        for (int i = 0; i < 5; ++i) scene.Wheel(VIEW_CENTRE, {0, -4});
        layout.Refresh();
        EXPECT_TRUE(layout.Cells().empty()) << c.name;
        EXPECT_TRUE(scene.asked.empty()) << c.name;
        if (c.logged != nullptr) {
            EXPECT_TRUE(scene.log.Contains(c.logged)) << c.name;
        }
    }
}

// The content has no scroll view above it. The renderer and the data count are accepted
// beforehand, yet after two frames the layout is still not started, has no cells and has logged
// the reason.
TEST(UILayoutTest, ALayoutWithoutAScrollViewDoesNotStart) {
    testing::WidgetScene scene;
    ScreenObject& content = scene.Box("Content", nullptr, {0, 0}, {400, 400});
    ScreenObject& cell = scene.Box("Render", nullptr, {0, 0}, {100, 100});
    auto& layout = content.AddComponent<UILayoutVertical>();
    layout.SetItemRenderer(&cell);
    layout.SetDataCount(5);
    scene.harness.RunFrames(2);
    EXPECT_FALSE(layout.IsStarted());
    EXPECT_TRUE(layout.Cells().empty());
    EXPECT_TRUE(scene.log.Contains("no scroll view"));
}

} // namespace
} // namespace skiff::host
