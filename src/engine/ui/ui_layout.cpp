/*
 * Works out where interface elements land, by asking up the hierarchy and answering on the way
 * down. A request climbs to the root canvas, or to an object with no parent, and each level then
 * turns its parent's rectangle into its own, by its anchors or by the cell of an enabled grid on
 * its parent. No result is kept here, so every request repeats the walk and sees the current
 * state. Drawing units, screen pixels and text extents are derived from that one recursive result.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"

namespace engine {

// Scale acts about the centre and leaves the position alone; the local position is added unscaled.
Rect RectTransform::LayOutIn(const Rect& parent) const {
  // Some screens move and scale their elements by the transform (the touch controls' stored
  // layout): that offset and scale apply on top of the anchored rectangle.
  const Vector3 offset = transform()->localPosition(), scale = transform()->localScale();
  // Anchors together give no stretch, so sizeDelta is the size. Anchors 0 and 1 in a parent 800
  // wide with sizeDelta.x -20 give 780.
  const Vector2 stretch{(anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height};
  // A mirrored (negative) scale still needs a positive extent, and a sizeDelta that shrinks past
  // nothing gives zero, not a negative size.
  const Vector2 size{std::max(0.0f, (stretch.x + sizeDelta.x) * std::fabs(scale.x)),
                     std::max(0.0f, (stretch.y + sizeDelta.y) * std::fabs(scale.y))};
  const Vector2 centre{parent.x + (anchorMin.x + anchorMax.x) / 2 * parent.width + anchoredPosition.x + offset.x,
                       parent.y + (anchorMin.y + anchorMax.y) / 2 * parent.height + anchoredPosition.y + offset.y};
  return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// Counts columns and rows, finds the child's column and row, then places the block of used cells.
// `index` starts at 0.
Rect GridLayoutGroup::CellRect(int index, int count, const Rect& own) const {
  const float width = own.width, height = own.height;
  const int fixed = std::max(1, constraintCount);
  // How many cells fit along a side: at least one, and a cell with no extent fits any number.
  auto fitting = [](float room, float cell, float gap) {
    // Written as a negated test so that NaN lands here too, before the division.
    if (!(cell + gap > 0)) return std::numeric_limits<int>::max();
    // One gap is added because n cells have only n - 1 gaps: room 320, cell 100, gap 10 gives 330
    // / 110 = 3. The small extra keeps rounding from losing a cell that fits exactly.
    const float n = std::floor((room + gap + 0.001f) / (cell + gap));
    return n >= 1 ? (n < 1e9f ? static_cast<int>(n) : std::numeric_limits<int>::max()) : 1;
  };
  // Rounds up without adding perLine to count, which would overflow at INT_MAX: 7 children at 3
  // per line give 6 / 3 + 1 = 3.
  auto rowsFor = [&](int perLine) { return count > 0 ? (count - 1) / perLine + 1 : 1; };  // perLine may be INT_MAX
  int columns = 1, rows = 1;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      columns = fixed;
      rows = rowsFor(columns);
      break;
    case Constraint::FixedRowCount:
      rows = fixed;
      columns = rowsFor(rows);
      break;
    case Constraint::Flexible:
      columns = fitting(width - static_cast<float>(padding.horizontal()), cellSize.x, spacing.x);
      rows = fitting(height - static_cast<float>(padding.vertical()), cellSize.y, spacing.y);
      break;
  }
  const int total = std::max(count, 1);
  const bool alongRows = startAxis == Axis::Horizontal;
  const int perLine = alongRows ? columns : rows;
  const int lines = rowsFor(perLine);
  // Only cells in use count towards the block, so 2 children where 5 columns fit are aligned as a
  // block 2 wide.
  const int usedColumns = alongRows ? std::clamp(columns, 1, total) : std::clamp(columns, 1, lines);
  const int usedRows = alongRows ? std::clamp(rows, 1, lines) : std::clamp(rows, 1, total);
  int column = alongRows ? index % perLine : index / perLine;
  int row = alongRows ? index / perLine : index % perLine;
  const auto corner = static_cast<int>(startCorner);
  // Odd corners are the right ones and those from 2 up the lower ones. Mirroring is within the
  // used cells: with 3 used columns, column 0 becomes 2.
  if (corner % 2 == 1) column = usedColumns - 1 - column;
  if (corner / 2 == 1) row = usedRows - 1 - row;
  // The block of used cells sits in the room the padding leaves, placed by the alignment.
  const float blockWidth = static_cast<float>(usedColumns) * cellSize.x + static_cast<float>(usedColumns - 1) * spacing.x;
  const float blockHeight = static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y;
  const int alignment = std::clamp(static_cast<int>(childAlignment), 0, 8);  // content may hold any number
  // The nine anchors run three to a row, so 4 gives 0.5 and 0.5, the middle. A block larger than
  // the room makes the leftover negative and spills over by the same shares.
  const float alongX = static_cast<float>(alignment % 3) * 0.5f, alongY = static_cast<float>(alignment / 3) * 0.5f;
  const float left = static_cast<float>(padding.left) +
                     (width - blockWidth - static_cast<float>(padding.horizontal())) * alongX;
  const float top = static_cast<float>(padding.top) +
                    (height - blockHeight - static_cast<float>(padding.vertical())) * alongY;
  const float x = own.x + left + static_cast<float>(column) * (cellSize.x + spacing.x);
  // Rows count down from the top while y runs up, so the cell's height is taken off below to get
  // the bottom edge that Rect holds.
  const float yTop = own.y + height - top - static_cast<float>(row) * (cellSize.y + spacing.y);
  return {x, yTop - cellSize.y, cellSize.x, cellSize.y};
}

namespace {

// The grid `object` is laid out by, with its place among the grid's laid-out children and
// their number; null when no enabled grid lays it out.
const GridLayoutGroup* GridOver(const GameObject* object, int& index, int& count) {
  const Transform* parent = object->transform()->parent();
  if (!parent || !object->activeSelf() || !object->GetComponent<RectTransform>()) return nullptr;
  const auto* grid = parent->gameObject()->GetComponent<GridLayoutGroup>();
  if (!grid || !grid->enabled()) return nullptr;
  index = -1;
  count = 0;
  for (int i = 0; i < parent->childCount(); ++i) {
    const GameObject* child = parent->GetChild(i)->gameObject();
    // This must stay the same test the object passed above; otherwise it might not be counted and
    // `index` would stay -1.
    if (!child->activeSelf() || !child->GetComponent<RectTransform>()) continue;
    if (child == object) index = count;
    ++count;
  }
  return grid;
}

// A canvas nested in another is not a root and is laid out like any other element.
bool IsRootCanvas(const GameObject* object) {
  if (!object->GetComponent<Canvas>()) return false;
  for (Transform* up = object->transform()->parent(); up; up = up->parent())
    if (up->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

// The top-most canvas on the object or above it, or null.
const Canvas* RootCanvasAbove(const GameObject* object) {
  const Canvas* root = nullptr;
  for (const Transform* t = object->transform(); t; t = t->parent())
    if (const auto* canvas = t->gameObject()->GetComponent<Canvas>()) root = canvas;
  return root;
}

// The recursion ends at a root canvas, whose own RectTransform is ignored in favour of the canvas
// size, or at an object with no parent, which is laid out in the whole picture. An object without
// a RectTransform passes its parent's rectangle on unchanged.
Rect LaidOutRect(const GameObject* object) {
  if (IsRootCanvas(object)) {
    const Vector2 size = CanvasRasterizer::CanvasSize(*object->GetComponent<Canvas>());
    return {0, 0, size.x, size.y};
  }
  const Transform* parent = object->transform()->parent();
  const Vector2 picture = CanvasRasterizer::PictureSize();
  const Rect outer = parent ? LaidOutRect(parent->gameObject()) : Rect{0, 0, picture.x, picture.y};
  const auto* own = object->GetComponent<RectTransform>();
  return own ? own->LayOutUnder(outer) : outer;
}

}  // namespace

Rect RectTransform::LayOutUnder(const Rect& parent) const {
  int index = 0, count = 0;
  // The grid sits on the parent object, so `parent` is the grid's own laid-out rectangle, as
  // CellRect expects.
  if (const GridLayoutGroup* grid = GridOver(gameObject(), index, count)) return grid->CellRect(index, count, parent);
  return LayOutIn(parent);
}

Rect RectTransform::laidOutRect() const { return LaidOutRect(gameObject()); }
Rect RectTransform::screenRect() const {
  const Rect r = LaidOutRect(gameObject());
  const Canvas* root = RootCanvasAbove(gameObject());
  // Without a canvas the units are the picture's, the same fallback LaidOutRect uses.
  const Vector2 units = root ? CanvasRasterizer::CanvasSize(*root) : CanvasRasterizer::PictureSize();
  // Guards the divisions below; a canvas with no extent gives the rectangle back unscaled.
  if (!(units.x > 0 && units.y > 0)) return r;
  // Each axis has its own factor: 800 x 600 units on a 1600 x 1200 screen turn x 100, width 50
  // into x 200, width 100.
  const float sx = static_cast<float>(Screen::width()) / units.x, sy = static_cast<float>(Screen::height()) / units.y;
  return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
}

Vector2 RectTransform::laidOutSize() const {
  const Rect r = LaidOutRect(gameObject());
  return {r.width, r.height};
}

TextGenerationSettings Text::generationSettings() const {
  TextGenerationSettings s;
  s.fontSize = fontSize;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.alignment = alignment;
  s.bestFit = resizeTextForBestFit;
  s.minSize = resizeTextMinSize;
  s.maxSize = resizeTextMaxSize;
  // The laid-out size, not sizeDelta, so text wraps to its grid cell or stretched anchors.
  const Rect rect = LaidOutRect(gameObject());
  s.extents = {rect.width, rect.height};
  return s;
}

float Text::preferredWidth() const { return TextGenerator::PreferredWidth(text, generationSettings()); }
float Text::preferredHeight() const { return TextGenerator::PreferredHeight(text, generationSettings()); }

}  // namespace engine
