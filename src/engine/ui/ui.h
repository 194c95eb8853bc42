#pragma once
// The user-interface model: text elements, images with the material they are drawn with,
// screen rectangles, raw images, canvas scalers and groups, a slider and buttons. Headless:
// every widget is data that tests read back and click. The dialogs built of them are the
// interface toolkit's (src/ui/toolkit).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/ui/text_layout.h"

namespace engine {

class GameObject;
class Transform;

// A label laid out with the shipped font (text_layout.h) in its object's rectangle.
// Images, raw images and texts are the graphics the event system's raycasters hit: while
// `raycastTarget` is set, a press inside the element's rectangle lands on it.
class Text : public Behaviour {
  KORVANE_DECLARE_TYPE(Text, Behaviour, "UI.Text")

 public:
  std::string text;
  Color color = Color::white;
  int fontSize = 14;
  float lineSpacing = 1;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool raycastTarget = true;

  // The width of its longest line unwrapped, and the height of all its lines wrapped at its
  // rectangle's width, at its font size.
  float preferredWidth() const;
  float preferredHeight() const;
  // The settings it is laid out with in its rectangle (none: a zero one).
  TextGenerationSettings generationSettings() const;

  static void DeclareFields(Fields<Text>& f) {
    f.Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("supportRichText", &Text::supportRichText)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize)
        .Field("raycastTarget", &Text::raycastTarget);
  }
};

// An image element; `material` is the one it is drawn with (none: the default), `color`
// its tint, `sprite` the name of the sprite it shows (empty: none). A filled image shows the
// `fillAmount` fraction of itself (0 .. 1), swept clockwise or not.
class Image : public Behaviour {
  KORVANE_DECLARE_TYPE(Image, Behaviour, "UI.Image")

 public:
  std::shared_ptr<Material> material;
  Color color = Color::white;
  std::string sprite;
  bool raycastTarget = true;
  float fillAmount = 1;
  bool fillClockwise = true;
  static void DeclareFields(Fields<Image>& f) {
    f.Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise);
  }
};

// A screen rectangle: its anchored position and its size. The anchors are the fractions of
// the parent's rectangle its corners are pinned to; while they are together (the default)
// the size is the rectangle's own width and height, which rect() gives.
class RectTransform : public Behaviour {
  KORVANE_DECLARE_TYPE(RectTransform, Behaviour, "UI.RectTransform")

 public:
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  static void DeclareFields(Fields<RectTransform>& f) {
    f.Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax);
  }
  Rect rect() const { return {-sizeDelta.x / 2, -sizeDelta.y / 2, sizeDelta.x, sizeDelta.y}; }
  // The rectangle as laid out in `parent` (both y up, centred pivot): anchors apart stretch it
  // over their part of the parent; the transform's local position and scale move and scale it.
  Rect LayOutIn(const Rect& parent) const;
  // As LayOutIn, but in the cell of the grid that lays it out, if one does: `parent` is its
  // parent's laid-out rectangle. What is drawn and what is hit are placed by this.
  Rect LayOutUnder(const Rect& parent) const;
  // The rectangle as laid out under its parents, in its root canvas's units from the canvas's
  // bottom left (canvas_raster.h), and its size.
  Rect laidOutRect() const;
  Vector2 laidOutSize() const;
  // The laid-out rectangle on the screen, in pixels from its lower left: the root canvas's
  // units scaled to the screen's size. What is drawn there is what a press there hits.
  Rect screenRect() const;
};

// A texture drawn through a window of its UV space ((0, 0, 1, 1) shows all of it).
class RawImage : public Behaviour {
  KORVANE_DECLARE_TYPE(RawImage, Behaviour, "UI.RawImage")

 public:
  std::string texture;  // by name, as content refers to textures
  std::shared_ptr<RenderTexture> renderTexture;  // a texture drawn at run time (shown in place of `texture`)
  Rect uvRect{0, 0, 1, 1};
  Color color = Color::white;
  bool raycastTarget = true;
  static void DeclareFields(Fields<RawImage>& f) { f.Field("raycastTarget", &RawImage::raycastTarget); }
};

// Where a canvas is drawn: over everything on the screen, in front of a camera, or as an
// object of the scene.
enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of an interface: its elements are drawn scaleFactor times their own size.
// Canvases are drawn (and so take presses) overlays first, then by sortingOrder, higher on
// top, and among equals in hierarchy order, later on top.
class Canvas : public Behaviour {
  KORVANE_DECLARE_TYPE(Canvas, Behaviour, "UI.Canvas")

 public:
  float scaleFactor = 1;
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int32_t sortingOrder = 0;
  static void DeclareFields(Fields<Canvas>& f) {
    f.Field("scaleFactor", &Canvas::scaleFactor)
        .Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder);
  }
};

// Masks clip what lies below them to their own rectangle: a press outside it reaches none of
// their children. A Mask clips by its graphic, a RectMask2D by its rectangle; headless both
// are the rectangle.
class Mask : public Behaviour {
  KORVANE_DECLARE_TYPE(Mask, Behaviour, "UI.Mask")

 public:
  bool showMaskGraphic = true;
  static void DeclareFields(Fields<Mask>& f) { f.Field("showMaskGraphic", &Mask::showMaskGraphic); }
};

class RectMask2D : public Behaviour {
  KORVANE_DECLARE_TYPE(RectMask2D, Behaviour, "UI.RectMask2D")
};

// How a canvas sizes its elements: at their pixel size, or scaled from a reference resolution
// to the screen's.
enum class CanvasScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

class CanvasScaler : public Behaviour {
  KORVANE_DECLARE_TYPE(CanvasScaler, Behaviour, "UI.CanvasScaler")

 public:
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{800, 600};
  static void DeclareFields(Fields<CanvasScaler>& f) {
    f.Field("uiScaleMode", &CanvasScaler::uiScaleMode).Field("referenceResolution", &CanvasScaler::referenceResolution);
  }
};

// The opacity of an element and everything under it.
// A value between minValue and maxValue (0 to 1 unless set); writes are clamped.
class Slider : public Behaviour {
  KORVANE_DECLARE_TYPE(Slider, Behaviour, "UI.Slider")

 public:
  float minValue = 0, maxValue = 1;
  // Raised with the new value when SetValue changes it.
  Event<float> onValueChanged;
  float value() const { return value_; }
  // Clamps to minValue..maxValue; NaN changes nothing.
  void SetValue(float v);
  static void DeclareFields(Fields<Slider>& f) {
    f.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue).Field("value", &Slider::value_);
  }

 private:
  float value_ = 0;
};

// The opacity and input switches of a group of elements; alpha writes are clamped to 0..1.
class CanvasGroup : public Behaviour {
  KORVANE_DECLARE_TYPE(CanvasGroup, Behaviour, "UI.CanvasGroup")

 public:
  bool interactable = true;
  bool blocksRaycasts = true;
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  static void DeclareFields(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha_)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  }

 private:
  float alpha_ = 1;
};

// A control that takes input while interactable: buttons, toggles, input fields.
class Selectable : public Behaviour {
  KORVANE_DECLARE_TYPE(Selectable, Behaviour, "UI.Selectable")

 public:
  bool interactable = true;
  static void DeclareFields(Fields<Selectable>& f) { f.Field("interactable", &Selectable::interactable); }
};

class Button : public Selectable {
  KORVANE_DECLARE_TYPE(Button, Selectable, "UI.Button")

 public:
  Event<> onClick;
  // A click reaches onClick only on an active, enabled, interactable button. True when it did.
  bool Click();
};

// Whether a control takes input: it is active, enabled and interactable, and no canvas group
// on it or above it turns interaction off.
bool IsInteractable(const Selectable& selectable);

// A text the player types.
class InputField : public Selectable {
  KORVANE_DECLARE_TYPE(InputField, Selectable, "UI.InputField")

 public:
  std::string text;
  static void DeclareFields(Fields<InputField>& f) { f.Field("text", &InputField::text); }
};

// The outline effect drawn around the graphics of its object, in its colour.
class Outline : public Behaviour {
  KORVANE_DECLARE_TYPE(Outline, Behaviour, "UI.Outline")

 public:
  Color effectColor{0, 0, 0, 0.5f};
  static void DeclareFields(Fields<Outline>& f) { f.Field("effectColor", &Outline::effectColor); }
};

class ToggleGroup;

// An on/off switch. Setting isOn through SetIsOn notifies onValueChanged (only on a change);
// SetIsOnWithoutNotify does not. A toggle enabled with a group belongs to it: turning one on
// turns the group's others off (each notified).
class Toggle : public Selectable {
  KORVANE_DECLARE_TYPE(Toggle, Selectable, "UI.Toggle")

 public:
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  // A tap: flips the toggle, except that one that is on in a group stays on (the group keeps
  // one on). Nothing when it does not take input; true when it did.
  bool Click();
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);
  static void DeclareFields(Fields<Toggle>& f) {
    f.Field("group", &Toggle::group_).Field("isOn", &Toggle::isOn_);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<ToggleGroup> group_;
  bool isOn_ = false;
};

// The enabled toggles naming it as their group, in the order they joined; at most one is on.
class ToggleGroup : public Behaviour {
  KORVANE_DECLARE_TYPE(ToggleGroup, Behaviour, "UI.ToggleGroup")

 public:
  std::vector<Toggle*> ActiveToggles() const;  // those that are on
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);

 private:
  std::vector<Ref<Toggle>> toggles_;
};

// A scroll bar's handle position, 0 to 1 (for a vertical list, 1 is the top); writes are clamped.
class Scrollbar : public Behaviour {
  KORVANE_DECLARE_TYPE(Scrollbar, Behaviour, "UI.Scrollbar")

 public:
  float value() const { return value_; }
  void SetValue(float v);
  static void DeclareFields(Fields<Scrollbar>& f) { f.Field("value", &Scrollbar::value_); }

 private:
  float value_ = 0;
};

// A scroll view over its content: the normalized positions, 0 to 1 (vertical 1 = top), kept in
// step with its scroll bars. `horizontal` and `vertical` say along which axes a drag moves the
// content; `viewport` is the window the content is seen through (none: the view's own
// rectangle).
class ScrollRect : public Behaviour {
  KORVANE_DECLARE_TYPE(ScrollRect, Behaviour, "UI.ScrollRect")

 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  static void DeclareFields(Fields<ScrollRect>& f) {
    f.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .Field("horizontalNormalizedPosition", &ScrollRect::horizontal_)
        .Field("verticalNormalizedPosition", &ScrollRect::vertical_);
  }

 private:
  float horizontal_ = 0, vertical_ = 1;
};

// The snapping page view of the scroll-views kit: the page it shows, going to a page and
// resetting, one page-change handler (called with the new page when the page changes), and
// the refreshes of its item sizes and positions after its items changed (counted).
class ScrollSnap : public Behaviour {
  KORVANE_DECLARE_TYPE(ScrollSnap, Behaviour, "UI.ScrollSnap")

 public:
  int currentPage() const { return page_; }
  void GoToPage(int page);
  // Back to the first page without telling the handler.
  void ResetPageState() { page_ = 0; }
  void SetPageChangeHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }
  bool hasPageChangeHandler() const { return static_cast<bool>(handler_); }
  void RefreshItemSizes() { ++itemSizeRefreshes; }
  void RefreshItemPositions() { ++itemPositionRefreshes; }
  int itemSizeRefreshes = 0, itemPositionRefreshes = 0;

 private:
  int page_ = 0;
  std::function<void(int)> handler_;
};

// Space kept free inside a layout's rectangle, per side.
struct RectOffset {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
  static void DeclareFields(Fields<RectOffset>& f) {
    f.Field("left", &RectOffset::left).Field("right", &RectOffset::right).Field("top", &RectOffset::top).Field("bottom", &RectOffset::bottom);
  }
};

// Lays its children out in cells of cellSize, spacing apart, inside its rectangle less the
// padding: the first cell in the start corner, filling along the start axis first. The
// constraint fixes the number of columns or rows (flexible: as many as fit, at least one);
// when the cells take less room than there is, childAlignment places the block. Only its
// active children with a rectangle take cells, in hierarchy order; each is laid out in its
// cell whatever its own anchors and size say (a grid that is disabled leaves them be).
// The arrangement is worked out whenever a rectangle under it is asked for, so it is never
// stale.
class GridLayoutGroup : public Behaviour {
  KORVANE_DECLARE_TYPE(GridLayoutGroup, Behaviour, "UI.GridLayoutGroup")

 public:
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  RectOffset padding;
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  int32_t constraintCount = 2;  // below 1 counts as 1

  // The cell of the `index`th of `count` laid-out children inside `own`, the grid's laid-out
  // rectangle (y up, as RectTransform::LayOutIn).
  Rect CellRect(int index, int count, const Rect& own) const;

  static void DeclareFields(Fields<GridLayoutGroup>& f) {
    f.Field("padding", &GridLayoutGroup::padding)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startCorner", &GridLayoutGroup::startCorner)
        .Field("startAxis", &GridLayoutGroup::startAxis)
        .Field("childAlignment", &GridLayoutGroup::childAlignment)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
  }
};

// Grids are arranged whenever a rectangle is asked for (see GridLayoutGroup), so a forced
// rebuild has nothing left to do: the rebuilds asked for are counted per world.
struct LayoutRebuilder {
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
  static int rebuildCount();
};

}  // namespace engine
