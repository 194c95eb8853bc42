// Grid layouts: where each child's cell lies for every start corner, axis, constraint and
// alignment, which children take cells, and that what is drawn in a cell is what a press
// there reaches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace grid_layout_test {

using engine::GameObject;
using engine::GridLayoutGroup;
using engine::Rect;
using engine::Vector2;

// Checks grid placement in two ways: as plain arithmetic on a bare grid, and through real objects
// under a canvas. The table test copies one case's settings into a grid and compares CellRect's
// answer with a rectangle worked out by hand. The fixture tests build rows, read where they landed
// and press on them through the event system. Both end in ExpectRect, whose checks are non-fatal
// and name the case, so one wrong number does not hide the others. The driver is not stepped, so
// rectangles must be current whenever they are read.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.width, want.width) << what;
  EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

// Cells inside a 300 x 200 rectangle at the origin (y up: the top edge is y = 200).
TEST(GridLayoutCells, EachArrangementPutsTheChildrenInTheirCells) {
  using Corner = GridLayoutGroup::Corner;
  using Axis = GridLayoutGroup::Axis;
  using Constraint = GridLayoutGroup::Constraint;
  using A = engine::TextAnchor;
  // The table fills this by position, so moving or inserting a field changes what the rows below
  // mean.
  struct Case {
    const char* what;
    Corner corner;
    Axis axis;
    Constraint constraint;
    // Flexible cases pass 2, yet it does not limit them: three cells of no width still share one
    // row. A fixed count of 0 acts as 1, which puts the third cell at y = 200 - 3 * 50 = 50.
    int constraintCount;
    // Moves the block of cells as a whole. Two cells make a block of 200 x 50, so centred it
    // starts at x = (300 - 200) / 2 = 50 and y = (200 - 50) / 2 = 75.
    A alignment;
    Vector2 cell, spacing;
    int padding;  // on every side
    // The index counts from zero. The count matters too, because it sets the size of the block
    // being aligned: four cells with gaps of 10 make 430, so aligned right they start at 300 - 430
    // = -130.
    int count, index;
    // x and y are the lower left corner. With padding 5 the first cell has y = 200 - 5 - 50 = 145,
    // and the next row lies 50 + 10 lower, at 85.
    Rect cellRect;
  };
  const Rect own{0, 0, 300, 200};
  // Padded 5 with cells 100 x 50, 10 apart: two columns and three rows fit.
  for (const Case& c : std::vector<Case>{
           {"first cell: the top left inside the padding", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 0, {5, 145, 100, 50}},
           {"the second fills the first row", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2, A::UpperLeft,
            {100, 50}, {10, 10}, 5, 5, 1, {115, 145, 100, 50}},
           {"the third starts the second row", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 2, {5, 85, 100, 50}},
           {"the fifth: third row", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2, A::UpperLeft,
            {100, 50}, {10, 10}, 5, 5, 4, {5, 25, 100, 50}},
           {"upper right: the first on the right", Corner::UpperRight, Axis::Horizontal, Constraint::Flexible, 2,
            A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 0, {115, 145, 100, 50}},
           {"upper right: the fifth on the right of its row", Corner::UpperRight, Axis::Horizontal,
            Constraint::Flexible, 2, A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 4, {115, 25, 100, 50}},
           {"lower left: the first in the bottom row", Corner::LowerLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 0, {5, 25, 100, 50}},
           {"lower right: the first at the bottom right", Corner::LowerRight, Axis::Horizontal, Constraint::Flexible,
            2, A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 0, {115, 25, 100, 50}},
           {"vertical axis: the second below the first", Corner::UpperLeft, Axis::Vertical, Constraint::Flexible, 2,
            A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 1, {5, 85, 100, 50}},
           {"vertical axis: the fourth tops the second column", Corner::UpperLeft, Axis::Vertical,
            Constraint::Flexible, 2, A::UpperLeft, {100, 50}, {10, 10}, 5, 5, 3, {115, 145, 100, 50}},
           {"centred: two cells in the middle", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::MiddleCenter, {100, 50}, {0, 0}, 0, 2, 0, {50, 75, 100, 50}},
           {"centred: the second beside it", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::MiddleCenter, {100, 50}, {0, 0}, 0, 2, 1, {150, 75, 100, 50}},
           {"one row wider than the room, aligned lower right", Corner::UpperLeft, Axis::Horizontal,
            Constraint::FixedRowCount, 1, A::LowerRight, {100, 50}, {10, 0}, 0, 4, 0, {-130, 0, 100, 50}},
           {"that row's last cell ends at the right edge", Corner::UpperLeft, Axis::Horizontal,
            Constraint::FixedRowCount, 1, A::LowerRight, {100, 50}, {10, 0}, 0, 4, 3, {200, 0, 100, 50}},
           {"one column: the third two cells down", Corner::UpperLeft, Axis::Horizontal, Constraint::FixedColumnCount,
            1, A::UpperLeft, {100, 50}, {0, 0}, 0, 3, 2, {0, 50, 100, 50}},
           {"a count below one counts as one", Corner::UpperLeft, Axis::Horizontal, Constraint::FixedColumnCount, 0,
            A::UpperLeft, {100, 50}, {0, 0}, 0, 3, 2, {0, 50, 100, 50}},
           {"cells of no width all fit one row", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, 2,
            A::UpperLeft, {0, 50}, {0, 0}, 0, 3, 2, {0, 150, 0, 50}},
           {"an alignment past the last counts as the last", Corner::UpperLeft, Axis::Horizontal,
            Constraint::Flexible, 2, static_cast<A>(40), {100, 50}, {0, 0}, 0, 2, 0, {100, 0, 100, 50}},
       }) {
    // A fresh grid per case keeps settings from leaking into the next. It is attached to no game
    // object, so CellRect has only these fields and its arguments to work from.
    GridLayoutGroup grid;
    grid.startCorner = c.corner;
    grid.startAxis = c.axis;
    grid.constraint = c.constraint;
    grid.constraintCount = c.constraintCount;
    grid.childAlignment = c.alignment;
    grid.cellSize = c.cell;
    grid.spacing = c.spacing;
    grid.padding = {c.padding, c.padding, c.padding, c.padding};
    ExpectRect(grid.CellRect(c.index, c.count, own), c.cellRect, c.what);
  }
}

class GridLayoutTest : public ::testing::Test {
 protected:
  GridLayoutTest() {
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    gridObject = GameObject::Create("Grid", canvas->transform());
    auto* rect = gridObject->AddComponent<engine::RectTransform>();
    // Both anchors sit on the canvas's lower left corner, so the canvas's size does not affect the
    // grid's place. The position is that of the grid's middle: 200 - 300 / 2 = 50 across and 150 -
    // 200 / 2 = 50 up.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = {200, 150};
    rect->sizeDelta = {300, 200};  // 50 .. 350 across, 50 .. 250 up
    grid = gridObject->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 10};
  }
  // A row of the grid with its own (ignored) place and size, and a button stretched over it.
  GameObject* Row(const char* name) {
    auto* row = GameObject::Create(name, gridObject->transform());
    auto* rect = row->AddComponent<engine::RectTransform>();
    // Far outside the grid, so a row that kept its own place cannot pass for one in a cell.
    rect->anchoredPosition = {-400, 400};
    rect->sizeDelta = {7, 7};
    auto* button = GameObject::Create("Button", row->transform());
    auto* stretched = button->AddComponent<engine::RectTransform>();
    // Anchors on opposite corners with no extra size make the button exactly as large as its row,
    // so its rectangle shows whether the row's cell is handed down.
    stretched->anchorMin = {0, 0};
    stretched->anchorMax = {1, 1};
    stretched->sizeDelta = {0, 0};
    button->AddComponent<engine::Image>();
    button->AddComponent<engine::Button>();
    return row;
  }
  static Rect RectOf(GameObject* go) { return go->GetComponent<engine::RectTransform>()->laidOutRect(); }
  // Members are initialised before the constructor body runs, so the driver exists when the first
  // object is created.
  engine::testing::Driver d;
  GameObject* canvas = nullptr;
  GameObject* gridObject = nullptr;
  GridLayoutGroup* grid = nullptr;
};

TEST_F(GridLayoutTest, RowsTakeCellsWhateverTheirOwnRectanglesAndPressesReachThem) {
  GameObject* first = Row("First");
  GameObject* second = Row("Second");
  // The grid's top edge is 250, so the first cells have y = 250 - 50 = 200; the second starts at x
  // = 50 + 100 + 10 = 160.
  ExpectRect(RectOf(first), {50, 200, 100, 50}, "the first cell, top left");
  ExpectRect(RectOf(second), {160, 200, 100, 50}, "beside it");
  ExpectRect(RectOf(second->transform()->GetChild(0)->gameObject()), {160, 200, 100, 50},
             "what lies under a row is laid out in its cell");
  int clicks = 0;
  second->transform()->GetChild(0)->gameObject()->GetComponent<engine::Button>()->onClick.Subscribe([&] { ++clicks; });
  // The middle of the second cell: 160 + 50 across and 200 + 25 up.
  EXPECT_EQ(engine::EventSystem::TopMost({210, 225}), second->transform()->GetChild(0)->gameObject());
  engine::EventSystem::Tap(engine::Vector2{210, 225});
  EXPECT_EQ(clicks, 1);
  // Moving the grid (a scroll view moving its content) moves its cells.
  gridObject->GetComponent<engine::RectTransform>()->anchoredPosition.x += 20;
  ExpectRect(RectOf(second), {180, 200, 100, 50}, "moved with the grid");
}

TEST_F(GridLayoutTest, HiddenRowsAndChildrenWithoutRectanglesTakeNoCellAndADisabledGridLeavesThemBe) {
  GameObject* first = Row("First");
  GameObject::Create("Marker", gridObject->transform());  // no rectangle
  GameObject* second = Row("Second");
  GameObject* third = Row("Third");
  // Second is the grid's third child but takes the cell of index 1, because cells are counted over
  // the children that take part, not by sibling position.
  ExpectRect(RectOf(second), {160, 200, 100, 50}, "the marker takes no cell");
  first->SetActive(false);
  ExpectRect(RectOf(second), {50, 200, 100, 50}, "the hidden row's cell goes to the next");
  ExpectRect(RectOf(third), {160, 200, 100, 50}, "and so on");
  // Its position is measured from the grid's middle (200, 150), and half its size of 7 is taken
  // off: the lower left corner is (-203.5, 546.5).
  ExpectRect(RectOf(first), {200 - 400 - 3.5f, 150 + 400 - 3.5f, 7, 7}, "a hidden row keeps its own rectangle");
  grid->SetEnabled(false);
  ExpectRect(RectOf(third), {200 - 400 - 3.5f, 150 + 400 - 3.5f, 7, 7}, "no grid: its own rectangle");
}

}  // namespace grid_layout_test
