#pragma once
// The event system: presses, releases, clicks, drags and scrolls of a pointer delivered to
// the top-most element under a screen point.
//
// Raycasters find what lies under a point. A GraphicRaycaster sits on a canvas and hits the
// graphics below it (images, raw images and texts whose raycastTarget is set, controls that
// carry no graphic of their own, and components that declare themselves graphics through
// IRaycastGraphic) whose screen rectangle holds the point, within every mask above them, and
// not below a canvas group whose blocksRaycasts is off; a component implementing
// ICanvasRaycastFilter on the element or above it may refuse the point. The hits of all
// enabled raycasters of the world are ordered top-most first:
//   1. between raycasters: the higher sortOrderPriority, then the higher
//      renderOrderPriority (a canvas drawn over the screen reports its sorting order and its
//      place in the drawing order; any other reports neither, so overlays come first);
//   2. the higher sorting order of the hit's canvas;
//   3. between raycasters: the later canvas in hierarchy order (scenes in load order, the
//      persistent scene last, roots in order, parents before children);
//   4. in one canvas: the element drawn later (parents before children, siblings in order).
//
// Geometry: an element's screen rectangle is its rectangle as laid out under its root
// canvas (RectTransform::screenRect), the one the canvas rasteriser draws it in, so a press
// lands on what a picture of the screen shows at that point.
//
// Delivery: an event goes to the hit element, or bubbles up to the nearest object above it
// that handles its kind (IPointerEventHandler; buttons and toggles take presses and clicks).
// A click reaches the object that took the press only when the release lands on that same
// object; once a drag begins on another object than the pressed one, the press is let go
// and no click follows. Touches of the world's input become pointers of their finger id
// each frame, after the touch controls have read them, once the world has a raycaster.
// Main thread only.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace engine {

class GameObject;
class Canvas;
class RectTransform;
class Transform;
class TouchControl;

enum class PointerEventType : uint8_t { Click, Down, Up, BeginDrag, Drag, EndDrag, Scroll, InitializePotentialDrag };

struct PointerEventData {
  int pointerId = -1;
  Vector2 position{0, 0};
  Vector2 delta{0, 0};          // the move since the pointer's last event
  Vector2 pressPosition{0, 0};  // where it went down
  Vector2 scrollDelta{0, 0};
  GameObject* pointerCurrentRaycast = nullptr;  // the top-most hit under it now
  GameObject* pointerPress = nullptr;           // what took its press
  GameObject* pointerDrag = nullptr;            // what it drags
  bool dragging = false;
  // A drag begins once the pointer moved dragThreshold pixels from its press; a handler of
  // InitializePotentialDrag may turn this off so that it begins at the first move.
  bool useDragThreshold = true;
};

// A component that takes pointer events of some kinds.
class IPointerEventHandler {
 public:
  virtual ~IPointerEventHandler() = default;
  virtual bool HandlesPointerEvent(PointerEventType type) const = 0;
  virtual void OnPointerEvent(PointerEventType type, PointerEventData& data) = 0;
};

// A component that is a graphic of its own kind (hit by its rectangle while enabled).
class IRaycastGraphic {
 public:
  virtual ~IRaycastGraphic() = default;
};

// A component that decides, for the elements on its object and below it, whether a point
// hits them.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint) const = 0;
};

class BaseRaycaster;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  BaseRaycaster* module = nullptr;
  int sortingOrder = 0;  // of the hit's canvas
  int depth = 0;         // drawing order within the raycaster, later on top
};

// Finds what lies under a point. Enabled raycasters of the world take part in every cast.
class BaseRaycaster : public Behaviour {
  KORVANE_DECLARE_TYPE(BaseRaycaster, Behaviour, "UI.BaseRaycaster")

 public:
  // Appends the hits of this raycaster at the point, in any order.
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results);
  virtual int sortOrderPriority() const { return INT_MIN; }
  virtual int renderOrderPriority() const { return INT_MIN; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Hits the graphics of the canvas on its object.
class GraphicRaycaster : public BaseRaycaster {
  KORVANE_DECLARE_TYPE(GraphicRaycaster, BaseRaycaster, "UI.GraphicRaycaster")

 public:
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  // Over the screen: the canvas's sorting order, and its place among the world's canvases in
  // hierarchy order. Otherwise the base's.
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;
  Canvas* canvas() const;
};

// What a pointer reached: the top-most element under it (null: nothing) and the object that
// took the event there (null: nothing took it).
struct PointerDelivery {
  GameObject* hit = nullptr;
  GameObject* receiver = nullptr;
  bool taken() const { return receiver != nullptr; }
};

// What a tap reached (see EventSystem::Tap).
struct TapResult {
  bool placed = false;  // false when the object has no rectangle to tap (nothing was sent)
  Vector2 position{0, 0};
  GameObject* hit = nullptr;      // the top-most element under the point
  GameObject* pressed = nullptr;  // what took the press
  GameObject* clicked = nullptr;  // what took the click (null: no click happened)
  // Whether the tap landed on `target` or something inside it, rather than on a cover.
  bool Reached(const GameObject* target) const;
};

class EventSystem {
 public:
  static constexpr float dragThreshold = 10;  // pixels

  // The hits of every enabled raycaster of the world at the point, top-most first.
  static void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results);
  static void RaycastAll(Vector2 screenPoint, std::vector<GameObject*>& results);
  // The top-most element under the point, or null.
  static GameObject* TopMost(Vector2 screenPoint);
  static bool IsPointerOverUI(Vector2 screenPoint) { return TopMost(screenPoint) != nullptr; }

  // A pointer's life: down, moves (dragging once past the threshold), up (with the click).
  // A down of a pointer that is already down releases it first; moves and ups of a pointer
  // that is not down are ignored. Positions that are not finite numbers are ignored.
  static PointerDelivery PointerDown(int pointerId, Vector2 screenPoint);
  static PointerDelivery PointerMove(int pointerId, Vector2 screenPoint);
  static PointerDelivery PointerUp(int pointerId, Vector2 screenPoint);
  static PointerDelivery Scroll(Vector2 screenPoint, Vector2 scrollDelta);
  static bool IsPointerDown(int pointerId);

  // A tap: a press and a release at one point, as a finger would make it (the pointer id is
  // the taps' own; a finger on the screen meanwhile is not disturbed).
  static TapResult Tap(Vector2 screenPoint);
  // A tap at the centre of the object's screen rectangle: whatever lies on top there takes
  // it, so a covered control is not pressed (Reached tells). placed is false, and nothing is
  // sent, for an object without a rectangle.
  static TapResult Tap(const GameObject* target);
  static constexpr int tapPointerId = -100;

  // Runs every handler of the kind on exactly this object; false when it has none.
  static bool Execute(GameObject* target, PointerEventType type, PointerEventData& data);
  // From the object upwards, the first that handles the kind; it runs there. The object that
  // took it, or null.
  static GameObject* ExecuteHierarchy(GameObject* start, PointerEventType type, PointerEventData& data);
  // From the object upwards, the first that handles the kind, or null.
  static GameObject* GetEventHandler(GameObject* start, PointerEventType type);
  static bool HandlesEvent(const GameObject* object, PointerEventType type);

  // Whether a finger coming down at the point reaches the touch control: nothing of the
  // interface is hit there, or the top-most hit is the control's view or lies inside it.
  static bool TouchReachesControl(const TouchControl& control, Vector2 screenPoint);
};

// An element's screen rectangle and centre (see the header comment).
Rect ScreenRect(const RectTransform& rect);
Vector2 ScreenCenter(const RectTransform& rect);

}  // namespace engine
