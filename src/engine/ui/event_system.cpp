/*
 * Turns screen points into pointer events on interface objects. Enabled raycasters register
 * themselves in a per-world state, which also holds the pressed pointers by id and a press
 * counter. A cast gathers hits from the registered raycasters, ranks them and takes the front one;
 * delivery then climbs from that hit to the nearest object that handles the event kind. A pointer
 * has to go down before moves and releases have any effect, since both look up the state that the
 * press stored. Once the state exists, an input-phase callback feeds the world's touches through
 * the same press, move and release calls.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

struct PointerState {
  PointerEventData data;
  Ref<GameObject> press, click, drag;
  // Numbered from 1 by the state's press counter, so a move whose handlers released and pressed
  // the same pointer id again can tell that the stored entry is no longer its own.
  uint64_t generation = 0;  // which press of the pointer this is
};

// The world's raycasters and pointers. Made with the first raycaster: from then on the
// world's touches drive pointers and touch controls give way to what covers them.
struct EventSystemState {
  EventSystemState() {
    Input::Install();  // its frame pass comes first, so the touch controls read a touch first
    World& world = World::Current();
    token = world.AddPhaseCallback(FramePhase::Input, [this] { ProcessTouches(); });
    TouchRig::SetTouchGate(&EventSystem::TouchReachesControl);
  }
  // The phase callback captures this state, so it must not outlive it. The current world may
  // already be gone here, hence the null check.
  ~EventSystemState() {
    if (World* world = World::CurrentOrNull()) world->RemovePhaseCallback(token);
  }
  void ProcessTouches();

  World::PhaseToken token = 0;
  std::vector<Ref<BaseRaycaster>> raycasters;
  std::map<int, PointerState> pointers;
  uint64_t presses = 0;
};

WorldLocal<EventSystemState> eventStates;

EventSystemState& EventState() { return eventStates.Get(); }

// A NaN fails every comparison, so such a point would never pass a drag threshold or lie in a
// rectangle; entry points drop non-finite points before any state changes.
bool Finite(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

template <class G>
bool IsRaycastGraphic(const GameObject* go) {
  const G* graphic = go->GetComponent<G>();
  return graphic && graphic->enabled() && graphic->raycastTarget;
}

// A graphic the raycasters hit: an image, raw image or text that is a raycast target, a
// component that is a graphic of its own kind, or a control that the content gave no
// graphic (its rectangle stands for the graphic it would be drawn with).
bool IsHitGraphic(const GameObject* go) {
  if (IsRaycastGraphic<Image>(go) || IsRaycastGraphic<RawImage>(go) || IsRaycastGraphic<Text>(go)) return true;
  // Counts graphics that are disabled or not raycast targets as well. A button whose image has
  // raycastTarget off therefore has a graphic, and is not hit through the control fallback at the
  // end.
  bool hasGraphic = go->GetComponent<Image>() || go->GetComponent<RawImage>() || go->GetComponent<Text>();
  for (int i = 0; i < go->componentCount(); ++i) {
    Component* c = go->GetComponentAt(i);
    if (!dynamic_cast<IRaycastGraphic*>(c)) continue;
    hasGraphic = true;
    // A graphic component that is no Behaviour has no enabled flag and counts as enabled.
    if (auto* b = dynamic_cast<Behaviour*>(c); !b || b->enabled()) return true;
  }
  if (hasGraphic) return false;
  const auto* selectable = go->GetComponent<Selectable>();
  return selectable && selectable->enabled();
}

// All four edges belong to the rectangle, so a point on the border shared by two neighbours lies
// in both and the drawing order decides between them.
bool HoldsInclusive(const Rect& r, Vector2 p) { return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax(); }

// The masks, canvas groups and filters on the element and above it let the point through.
bool PassesUpwards(const GameObject* go, Vector2 point, const Transform* stop) {
  // Starts at the element itself, so its own group, mask or filter can refuse the point too. With
  // a null stop the walk goes on to the hierarchy's root, past the raycaster's canvas.
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    const GameObject* at = t->gameObject();
    if (const auto* group = at->GetComponent<CanvasGroup>(); group && group->enabled() && !group->blocksRaycasts)
      return false;
    const auto* rect = at->GetComponent<RectTransform>();
    const auto* mask = at->GetComponent<Mask>();
    const auto* rectMask = at->GetComponent<RectMask2D>();
    // A mask needs a RectTransform on its own object to clip; without one it lets the point
    // through.
    if (rect && ((mask && mask->enabled()) || (rectMask && rectMask->enabled())) && !HoldsInclusive(ScreenRect(*rect), point))
      return false;
    for (int i = 0; i < at->componentCount(); ++i) {
      Component* c = at->GetComponentAt(i);
      const auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(c);
      const auto* b = dynamic_cast<const Behaviour*>(c);
      if (filter && (!b || b->enabled()) && !filter->IsRaycastLocationValid(point)) return false;
    }
    if (t == stop) break;
  }
  return true;
}

// Drawing order below a raycaster's object: parents before children, siblings in order; a
// subtree with a raycaster of its own is that one's.
void CollectGraphicHits(Transform* t, const Transform* root, Vector2 point, int& order, BaseRaycaster* module,
                        int sortingOrder, std::vector<RaycastResult>& out) {
  GameObject* go = t->gameObject();
  // An inactive object ends the walk for its whole subtree and uses up no depth number.
  if (!go->activeInHierarchy()) return;
  // The root is exempt because it carries the very raycaster that is casting; without the
  // exemption the walk would stop at once.
  if (t != root)
    if (const auto* other = go->GetComponent<BaseRaycaster>(); other && other->enabled()) return;
  // Each visited object takes a number, hit or not. A root with children A and B, where A has a
  // child C, gives root 0, A 1, C 2, B 3, so B lies above C. The counter is passed by reference to
  // run on across siblings.
  const int depth = order++;
  if (IsHitGraphic(go))
    if (const auto* rect = go->GetComponent<RectTransform>();
        rect && HoldsInclusive(ScreenRect(*rect), point) && PassesUpwards(go, point, nullptr))
      out.push_back({go, module, sortingOrder, depth});
  for (int i = 0; i < t->childCount(); ++i) CollectGraphicHits(t->GetChild(i), root, point, order, module, sortingOrder, out);
}

// An object's place in hierarchy order: scene (persistent last), root, then child indices.
std::vector<int> HierarchyPath(const GameObject* go) {
  std::vector<int> path;
  for (const Transform* t = go->transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
  World& world = World::Current();
  const Scene scene = go->scene();
  // A scene that is not found among the loaded ones keeps the count as its index, which places it
  // after all of them.
  int sceneIndex = world.sceneCount();
  for (int i = 0; i < world.sceneCount(); ++i)
    if (world.GetSceneAt(i) == scene) sceneIndex = i;
  // A root's sibling index is its place among its scene's roots.
  std::vector<GameObject*> roots;
  scene.GetRootGameObjects(roots);
  const GameObject* top = go->transform()->root()->gameObject();
  const auto it = std::find(roots.begin(), roots.end(), top);
  // The path was filled from the object upwards, so its last entry is the root's; it is replaced
  // before the reversal brings it towards the front.
  path.back() = static_cast<int>(it - roots.begin());
  path.push_back(sceneIndex);
  std::reverse(path.begin(), path.end());
  return path;
}

// The world's canvases with raycasters, in hierarchy order, and each one's rank in it.
int CanvasRank(const BaseRaycaster* raycaster) {
  std::vector<std::pair<std::vector<int>, const BaseRaycaster*>> order;
  for (const auto& r : EventState().raycasters)
    if (const BaseRaycaster* live = r.Get()) order.emplace_back(HierarchyPath(live->gameObject()), live);
  std::sort(order.begin(), order.end());
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i].second == raycaster) return static_cast<int>(i);
  return INT_MIN;
}

// A hit with the keys of its raycaster, worked out once per raycaster so the sort need not ask
// again. The index is the order of collection.
struct Ranked {
  RaycastResult result;
  int sortPriority, renderPriority, hierarchyRank, index;
};

// True when a goes in front of b. An overlay with sorting order 0 beats a camera canvas with order
// 50, because the latter reports INT_MIN as its priority and that is compared first. Depth counts
// only after the canvas ranks, as depths of different raycasters start from 0 separately.
bool DrawnAbove(const Ranked& a, const Ranked& b) {
  const bool sameModule = a.result.module == b.result.module;
  if (!sameModule) {
    if (a.sortPriority != b.sortPriority) return a.sortPriority > b.sortPriority;
    if (a.renderPriority != b.renderPriority) return a.renderPriority > b.renderPriority;
  }
  if (a.result.sortingOrder != b.result.sortingOrder) return a.result.sortingOrder > b.result.sortingOrder;
  if (!sameModule && a.hierarchyRank != b.hierarchyRank) return a.hierarchyRank > b.hierarchyRank;
  if (a.result.depth != b.result.depth) return a.result.depth > b.result.depth;
  // The last resort for equal keys: std::sort does not keep the order of equal elements, and the
  // index makes the result repeatable.
  return a.index < b.index;
}

// Must agree with what Execute can run, as the upward search stops at the first object for which
// this is true. Components that are not enabled do not count.
bool HandlesKind(const GameObject* go, PointerEventType type) {
  for (int i = 0; i < go->componentCount(); ++i) {
    Component* c = go->GetComponentAt(i);
    auto* handler = dynamic_cast<IPointerEventHandler*>(c);
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    if (handler && behaviour && behaviour->enabled() && handler->HandlesPointerEvent(type)) return true;
  }
  // Controls take their presses and clicks (a press on a button's label is the button's).
  const bool control = type == PointerEventType::Down || type == PointerEventType::Up || type == PointerEventType::Click;
  // Drags and scrolls are left out, so a drag started on a button climbs on to a parent that
  // handles it. Whether the control is interactable is not asked here: a non-interactable button
  // still takes the press instead of passing it to what lies above it in the hierarchy.
  if (control)
    if (const auto* selectable = go->GetComponent<Selectable>(); selectable && selectable->enabled()) return true;
  return false;
}

GameObject* Get(const Ref<GameObject>& ref) { return ref.Get(); }

}  // namespace

// ---- geometry

Rect ScreenRect(const RectTransform& rect) { return rect.screenRect(); }

Vector2 ScreenCenter(const RectTransform& rect) { return ScreenRect(rect).center(); }

// ---- raycasters

void BaseRaycaster::Raycast(const PointerEventData&, std::vector<RaycastResult>&) {}

// Drops dead references and any earlier entry of this raycaster before appending it, so it is
// listed once and casts do not report its hits twice. The first call also creates the world's
// state and with it the touch callback.
void BaseRaycaster::OnEnable() {
  auto& list = EventState().raycasters;
  std::erase_if(list, [this](const Ref<BaseRaycaster>& r) { return r.Get() == nullptr || r.Get() == this; });
  list.emplace_back(this);
}

void BaseRaycaster::OnDisable() {
  World* world = World::CurrentOrNull();
  // Disabling may happen while the world is being torn down, so the state is looked up only where
  // it already exists.
  if (!world || !eventStates.Exists(*world)) return;
  std::erase_if(eventStates.Get(*world).raycasters,
                [this](const Ref<BaseRaycaster>& r) { return r.Get() == nullptr || r.Get() == this; });
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

// Without an active, enabled canvas on the same object there are no hits. The transform is passed
// as both start and root, and each hit carries this canvas's sorting order.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  const Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  int order = 0;
  CollectGraphicHits(transform(), transform(), data.position, order, this, c->sortingOrder, results);
}

int GraphicRaycaster::sortOrderPriority() const {
  const Canvas* c = canvas();
  if (c && c->renderMode == RenderMode::ScreenSpaceOverlay) return c->sortingOrder;
  return BaseRaycaster::sortOrderPriority();
}

// Among overlays of equal sorting order the one later in the hierarchy gets the higher rank, and
// so its hits come first.
int GraphicRaycaster::renderOrderPriority() const {
  const Canvas* c = canvas();
  if (c && c->renderMode == RenderMode::ScreenSpaceOverlay) return CanvasRank(this);
  return BaseRaycaster::renderOrderPriority();
}

// ---- casting

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results) {
  results.clear();
  World* world = World::CurrentOrNull();
  // A world that never had a raycaster has no state; the answer is then an empty list and the cast
  // does not create one.
  if (!world || !eventStates.Exists(*world) || !Finite(screenPoint)) return;
  PointerEventData data;
  data.position = screenPoint;
  // Copied: a raycaster that a hit's handler enables or disables changes the next cast only.
  const std::vector<Ref<BaseRaycaster>> raycasters = EventState().raycasters;
  std::vector<Ranked> ranked;
  for (const auto& ref : raycasters) {
    BaseRaycaster* r = ref.Get();
    if (!r || !r->isActiveAndEnabled()) continue;
    std::vector<RaycastResult> hits;
    r->Raycast(data, hits);
    if (hits.empty()) continue;
    const int sortPriority = r->sortOrderPriority(), renderPriority = r->renderOrderPriority();
    // Done only for raycasters with hits, since each rank sorts all the registered canvases'
    // paths.
    const int rank = CanvasRank(r);
    for (const RaycastResult& hit : hits)
      ranked.push_back({hit, sortPriority, renderPriority, rank, static_cast<int>(ranked.size())});
  }
  std::sort(ranked.begin(), ranked.end(), DrawnAbove);
  for (const Ranked& r : ranked) results.push_back(r.result);
}

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<GameObject*>& results) {
  std::vector<RaycastResult> hits;
  RaycastAll(screenPoint, hits);
  results.clear();
  for (const RaycastResult& hit : hits) results.push_back(hit.gameObject);
}

GameObject* EventSystem::TopMost(Vector2 screenPoint) {
  std::vector<RaycastResult> hits;
  RaycastAll(screenPoint, hits);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

// ---- delivery

bool EventSystem::HandlesEvent(const GameObject* object, PointerEventType type) {
  return object && HandlesKind(object, type);
}

// Runs the enabled handlers in component order, then the built-in click of a button or toggle.
// True means that the object handles the kind, even when a non-interactable button ignored the
// click.
bool EventSystem::Execute(GameObject* target, PointerEventType type, PointerEventData& data) {
  if (!target || !HandlesKind(target, type)) return false;
  // Handlers may change the object's components: collect them first.
  std::vector<Ref<Component>> handlers;
  for (int i = 0; i < target->componentCount(); ++i) {
    Component* c = target->GetComponentAt(i);
    auto* handler = dynamic_cast<IPointerEventHandler*>(c);
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    if (handler && behaviour && behaviour->enabled() && handler->HandlesPointerEvent(type)) handlers.emplace_back(c);
  }
  // A handler may destroy a later one; the references are resolved just before each call so that a
  // destroyed component is skipped.
  for (const auto& ref : handlers)
    if (Component* c = ref.Get()) dynamic_cast<IPointerEventHandler*>(c)->OnPointerEvent(type, data);
  if (type == PointerEventType::Click) {
    if (auto* button = target->GetComponent<Button>(); button && IsInteractable(*button)) button->Click();
    else if (auto* toggle = target->GetComponent<Toggle>()) toggle->Click();
  }
  return true;
}

// The start object is tried first, then its parents; a null start gives null, so a miss of the
// cast can be passed straight in.
GameObject* EventSystem::GetEventHandler(GameObject* start, PointerEventType type) {
  for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent())
    if (HandlesKind(t->gameObject(), type)) return t->gameObject();
  return nullptr;
}

GameObject* EventSystem::ExecuteHierarchy(GameObject* start, PointerEventType type, PointerEventData& data) {
  GameObject* handler = GetEventHandler(start, type);
  if (handler) Execute(handler, type, data);
  return handler;
}

bool EventSystem::IsPointerDown(int pointerId) {
  World* world = World::CurrentOrNull();
  return world && eventStates.Exists(*world) && eventStates.Get(*world).pointers.count(pointerId) > 0;
}

// Casts once, then settles the three roles for the rest of the pointer's life: press, click and
// drag may be three different objects. With a label inside a button inside a draggable panel, the
// hit is the label, press and click are the button and drag is the panel.
PointerDelivery EventSystem::PointerDown(int pointerId, Vector2 screenPoint) {
  if (!Finite(screenPoint)) return {};
  if (IsPointerDown(pointerId)) {
    const Vector2 last = EventState().pointers[pointerId].data.position;
    // Releasing at the last known position lets the old press end where it was, and not at the new
    // point, which may lie on another object.
    PointerUp(pointerId, last);
  }
  PointerState state;
  state.generation = ++EventState().presses;
  PointerEventData& data = state.data;
  data.pointerId = pointerId;
  data.position = data.pressPosition = screenPoint;
  GameObject* hit = TopMost(screenPoint);
  data.pointerCurrentRaycast = hit;
  GameObject* press = ExecuteHierarchy(hit, PointerEventType::Down, data);
  GameObject* click = GetEventHandler(hit, PointerEventType::Click);
  // When nothing took the press, the object that would take the click stands in, so it still gets
  // the release.
  if (!press) press = click;
  data.pointerPress = press;
  GameObject* drag = GetEventHandler(hit, PointerEventType::Drag);
  data.pointerDrag = drag;
  // Sent before the state is stored, so that a handler's change to useDragThreshold is kept for
  // the moves that follow.
  if (drag) Execute(drag, PointerEventType::InitializePotentialDrag, data);
  state.press = press;
  state.click = click;
  state.drag = drag;
  EventState().pointers[pointerId] = state;
  return {hit, press};
}

PointerDelivery EventSystem::PointerMove(int pointerId, Vector2 screenPoint) {
  if (!Finite(screenPoint) || !IsPointerDown(pointerId)) return {};
  // Handlers run on a copy: one may release or press this pointer again meanwhile, and then
  // that newer state stands.
  PointerState state = EventState().pointers[pointerId];
  PointerEventData& data = state.data;
  // The delta needs the old position, so it is taken before the position is overwritten.
  data.delta = screenPoint - data.position;
  data.position = screenPoint;
  GameObject* hit = TopMost(screenPoint);
  data.pointerCurrentRaycast = hit;
  // The roles are read again through their references on each event, so an object destroyed since
  // the press shows up as null.
  data.pointerPress = Get(state.press);
  GameObject* drag = Get(state.drag);
  data.pointerDrag = drag;
  // Writes the copy back only if the pointer is still down from the same press; otherwise a
  // finished pointer would come back or a newer press would be overwritten.
  const auto keep = [&] {
    auto it = EventState().pointers.find(pointerId);
    if (it != EventState().pointers.end() && it->second.generation == state.generation) it->second = state;
  };
  if (drag && !data.dragging) {
    // Measured from the press and not from the last position, so slow moves add up. Pressed at
    // (100, 50) and moved to (106, 58), the distance is exactly 10 and the drag begins.
    const bool past = !data.useDragThreshold || (screenPoint - data.pressPosition).magnitude() >= dragThreshold;
    if (past) {
      data.dragging = true;
      Execute(drag, PointerEventType::BeginDrag, data);
      // A drag that another object takes lets go of the press: no click will follow.
      if (GameObject* press = Get(state.press); press && press != drag) {
        Execute(press, PointerEventType::Up, data);
        // The press was already told of its release, so clearing both references keeps PointerUp
        // from sending a second Up or a click. When the pressed object is itself the dragged one
        // they stay, and a click may still follow the drag.
        state.press = nullptr;
        state.click = nullptr;
        data.pointerPress = nullptr;
      }
    }
  }
  // The move that begins the drag also delivers its first Drag event, right after BeginDrag.
  if (drag && data.dragging) Execute(drag, PointerEventType::Drag, data);
  keep();
  return {hit, data.dragging ? drag : nullptr};
}

PointerDelivery EventSystem::PointerUp(int pointerId, Vector2 screenPoint) {
  if (!Finite(screenPoint) || !IsPointerDown(pointerId)) return {};
  PointerState state = EventState().pointers[pointerId];
  // Removed before any handler runs: handlers see the pointer as up, and one that presses the same
  // id again makes a new entry that nothing here erases.
  EventState().pointers.erase(pointerId);
  PointerEventData& data = state.data;
  data.delta = screenPoint - data.position;
  data.position = screenPoint;
  GameObject* hit = TopMost(screenPoint);
  data.pointerCurrentRaycast = hit;
  GameObject* press = Get(state.press);
  GameObject* click = Get(state.click);
  data.pointerPress = press;
  data.pointerDrag = Get(state.drag);
  GameObject* receiver = nullptr;
  if (press) {
    Execute(press, PointerEventType::Up, data);
    receiver = press;
  }
  // The release must find the same click handler as the press did, though not the same hit:
  // pressing a button's label and releasing on its icon still clicks the button.
  if (click && GetEventHandler(hit, PointerEventType::Click) == click) {
    Execute(click, PointerEventType::Click, data);
    receiver = click;
  }
  // Comes after Up and Click, and only if the drag really began; a pointer that stayed below the
  // threshold gets no EndDrag.
  if (GameObject* drag = Get(state.drag); drag && data.dragging) Execute(drag, PointerEventType::EndDrag, data);
  return {hit, receiver};
}

// Needs no pressed pointer and stores nothing; the event data keeps the default pointer id of -1.
PointerDelivery EventSystem::Scroll(Vector2 screenPoint, Vector2 scrollDelta) {
  if (!Finite(screenPoint) || !Finite(scrollDelta)) return {};
  PointerEventData data;
  data.position = data.pressPosition = screenPoint;
  data.scrollDelta = scrollDelta;
  GameObject* hit = TopMost(screenPoint);
  data.pointerCurrentRaycast = hit;
  return {hit, ExecuteHierarchy(hit, PointerEventType::Scroll, data)};
}

// Climbs from the hit, so a button counts as reached when its label was on top, while a panel
// covering it does not count unless it lies inside the button.
bool TapResult::Reached(const GameObject* target) const {
  if (!target) return false;
  for (const Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == target) return true;
  return false;
}

TapResult EventSystem::Tap(Vector2 screenPoint) {
  TapResult result;
  if (!Finite(screenPoint)) return result;
  result.placed = true;
  result.position = screenPoint;
  const PointerDelivery down = PointerDown(tapPointerId, screenPoint);
  result.hit = down.hit;
  result.pressed = down.receiver;
  const auto it = EventState().pointers.find(tapPointerId);
  if (it == EventState().pointers.end()) return result;  // its press handler let it go
  // Copied out of the map, because PointerUp erases the entry that the iterator points to.
  const Ref<GameObject> click = it->second.click;
  const PointerDelivery up = PointerUp(tapPointerId, screenPoint);
  if (up.receiver && up.receiver == click.Get()) result.clicked = up.receiver;
  return result;
}

TapResult EventSystem::Tap(const GameObject* target) {
  const auto* rect = target ? target->GetComponent<RectTransform>() : nullptr;
  if (!rect) return {};
  return Tap(ScreenCenter(*rect));
}

// ---- touches

bool EventSystem::TouchReachesControl(const TouchControl& control, Vector2 screenPoint) {
  const GameObject* hit = TopMost(screenPoint);
  if (!hit) return true;
  const GameObject* view = control.view.Get();
  // With no view the loop does not run, so whatever interface element is hit there keeps the touch
  // from the control.
  for (const Transform* t = hit->transform(); t && view; t = t->parent())
    if (t->gameObject() == view) return true;
  return false;
}

void EventSystemState::ProcessTouches() {
  for (const Touch& t : Input::touches()) {
    switch (t.phase) {
      case TouchPhase::Began: EventSystem::PointerDown(t.fingerId, t.position); break;
      case TouchPhase::Moved: EventSystem::PointerMove(t.fingerId, t.position); break;
      // A resting finger sends no event; its pointer stays down as it was.
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: EventSystem::PointerUp(t.fingerId, t.position); break;
    }
  }
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::BaseRaycaster)
KORVANE_DEFINE_TYPE(engine::GraphicRaycaster)
