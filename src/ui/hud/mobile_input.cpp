/*
 * Decides when the touch controls are visible and where they sit. Visibility comes from a bit set
 * of hiding reasons: game events and panels set or clear bits, and each change refreshes the
 * active rig. Layout data goes from the stored JSON text through a checked intermediate form to
 * the control rectangles, and from there to the rig's own controls. The layout editor works on the
 * same rectangles with tap, drag and pinch, writes them back as JSON, then tells the registered
 * layouts to read it again. The layout must be initialized before anything is loaded into it, and
 * its defaults recorded before the stored text is applied.
 */
#include "ui/hud/mobile_input.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "character/player/player_controller.h"
#include "match/game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/input/input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/render_settings.h"
#include "safezone/safezone_player_controller.h"

namespace Korvane::UI {

namespace {

// The enum value is a bit position: Settings is 3, so its bit is 8, and Pause (4) with Settings
// gives a set of 12. Renumbering the enum moves the bits.
constexpr std::int32_t Bit(MobileInputHidingReason reason) { return 1 << static_cast<std::int32_t>(reason); }

// Stored numbers beyond this are not a layout the editor could have written.
constexpr double kLargestStoredValue = 1e6;
// More entries than any HUD has controls are not read.
constexpr std::size_t kMostStoredEntries = 256;

// Writes `out` only on success, so a caller's default survives a bad value. The range is tested on
// the double, before the narrowing to float.
bool UsableNumber(const nlohmann::json* value, float& out) {
  if (!value || !value->is_number()) return false;
  const double v = value->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kLargestStoredValue) return false;
  out = static_cast<float>(v);
  return true;
}

// Clamped without assuming lo <= hi (a control larger than its parent pins to lo).
float ClampTo(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// ---- hiding reasons

namespace {
engine::WorldLocal<bool> toldNoManager;

// A scene without a manager ignores the requests; it says so once.
MobileInputManager* ManagerOrNote() {
  MobileInputManager* m = MobileInputManager::instance();
  if (!m && !toldNoManager.Get()) {
    toldNoManager.Get() = true;
    engine::Debug::Log("MobileInputManager: none in the scene; touch-control requests are ignored");
  }
  return m;
}
}  // namespace

void MobileInputManager::RequestHideMobileInput(MobileInputHidingReason reason, bool skipAnim) {
  if (auto* m = ManagerOrNote()) m->m_RequestHideMobileInput(reason, skipAnim);
}
void MobileInputManager::RequestShowMobileInput(MobileInputHidingReason reason, bool skipAnim) {
  if (auto* m = ManagerOrNote()) m->m_RequestShowMobileInput(reason, skipAnim);
}
void MobileInputManager::RefreshForPlayerSpawning(bool skipAnim) {
  if (auto* m = ManagerOrNote()) m->m_RefreshForPlayerSpawning(skipAnim);
}

// Reasons are bits, not counts: hiding twice for one reason is undone by a single show. With
// PlayerDead (2) and Pause (4) the set is 6; closing the pause panel leaves 2, and the controls
// stay hidden until the soldier respawns.
void MobileInputManager::m_RequestHideMobileInput(MobileInputHidingReason reason, bool skipAnim) {
  mobileInputHidingReasons |= Bit(reason);
  m_Refresh(skipAnim);
}
void MobileInputManager::m_RequestShowMobileInput(MobileInputHidingReason reason, bool skipAnim) {
  mobileInputHidingReasons &= ~Bit(reason);
  m_Refresh(skipAnim);
}
void MobileInputManager::m_RefreshForPlayerSpawning(bool skipAnim) {
  // Either a soldier or a hub avatar counts as spawned, so the reason is set only when both are
  // absent.
  if (!PlayerController::mine() && !SafeZonePlayerController::mine())
    m_RequestHideMobileInput(MobileInputHidingReason::PlayerNotSpawned, skipAnim);
  else m_RequestShowMobileInput(MobileInputHidingReason::PlayerNotSpawned, skipAnim);
}
void MobileInputManager::m_Refresh(bool skipAnim) {
  engine::TouchRig* rig = engine::TouchRig::active();
  // Without a rig the caller's change to the set is still kept, and the next refresh that finds a
  // rig applies it.
  if (!rig) return;
  lastRefreshSkippedAnim = skipAnim;
  rig->Show(mobileInputHidingReasons == 0);
}
bool MobileInputManager::IsSet(MobileInputHidingReason reason) const {
  return (mobileInputHidingReasons & Bit(reason)) != 0;
}

void MobileInputManager::Awake() {
  Singleton::Awake();
  // A second manager that did not become the instance stops here: it never subscribes, and its
  // Start does nothing either.
  if (instance() != this) return;
  mobileInputHidingReasons = 0;
  // The handler captures `this`, so the token has to be given back in OnDestroy.
  spawnToken_ = PlayerController::onPlayerSpawn().Subscribe([this] { OnLocalPlayerSetup(); });
}

void MobileInputManager::Start() {
  if (instance() != this) return;
  // A soldier that spawned before the subscription in Awake raises no further event for this
  // manager, so it is picked up here.
  if (PlayerController* mine = PlayerController::mine()) Follow(mine);
  // Taken as the starting value, so that LateUpdate reacts only to later arrivals and departures.
  hadHubAvatar_ = SafeZonePlayerController::mine() != nullptr;
  m_RefreshForPlayerSpawning(true);
}

void MobileInputManager::OnLocalPlayerSetup() {
  Follow(PlayerController::mine());
  m_RefreshForPlayerSpawning(false);
  // A new soldier may replace one that died without respawning. Its onRespawn then never cleared
  // the reason, so it is cleared here.
  m_RequestShowMobileInput(MobileInputHidingReason::PlayerDead, false);
}

void MobileInputManager::Follow(PlayerController* controller) {
  // `following_` is tested too because an empty reference means either no soldier or a destroyed
  // one. If the followed soldier is gone and `controller` is null, this returns with `following_`
  // still true, and LateUpdate handles the departure.
  if (followed_.Get() == controller && following_) return;
  Unfollow();
  if (!controller) return;
  followed_ = engine::Ref<PlayerController>(controller);
  following_ = true;
  dieToken_ = controller->onDie.Subscribe([this](IDamageDealer*, std::uint32_t) {
    m_RequestHideMobileInput(MobileInputHidingReason::PlayerDead, false);
  });
  respawnToken_ = controller->onRespawn.Subscribe(
      [this] { m_RequestShowMobileInput(MobileInputHidingReason::PlayerDead, false); });
}

void MobileInputManager::Unfollow() {
  // A destroyed soldier leaves nothing to unsubscribe from; the old tokens are then simply
  // overwritten by the next Follow.
  if (PlayerController* c = followed_.Get()) {
    c->onDie.Unsubscribe(dieToken_);
    c->onRespawn.Unsubscribe(respawnToken_);
  }
  followed_ = nullptr;
  following_ = false;
}

// The soldier's and the hub avatar's departures carry no event: they are seen here, after
// the frame's updates, as a reference that went empty.
void MobileInputManager::LateUpdate() {
  if (following_ && !followed_) {
    // Cleared first, so that one departure causes one refresh and not one each frame.
    following_ = false;
    m_RefreshForPlayerSpawning(false);
  }
  // The end of the match hides the controls for good, as the end-of-match screens do when
  // they take the screen.
  const GameManager* match = GameManager::instance();
  const bool ended = match && match->gameState() == GameState::GameEnded;
  // Acts only on the frame the state turns to GameEnded. When `ended` goes back to false the check
  // is merely re-armed; the GameEnd reason itself stays set.
  if (ended && !sawGameEnd_) m_RequestHideMobileInput(MobileInputHidingReason::GameEnd, true);
  sawGameEnd_ = ended;
  const bool hubAvatar = SafeZonePlayerController::mine() != nullptr;
  if (hubAvatar != hadHubAvatar_) {
    hadHubAvatar_ = hubAvatar;
    m_RefreshForPlayerSpawning(false);
  }
}

// By now instance() may already read null: the subscription's own token says whether this
// manager holds one.
void MobileInputManager::OnDestroy() {
  if (spawnToken_) PlayerController::onPlayerSpawn().Unsubscribe(spawnToken_);
  spawnToken_ = {};
  // The death and respawn handlers capture `this` as well and must not outlive the manager.
  Unfollow();
  Singleton::OnDestroy();
}

void MobileInputHidingHelper::OnEnable() { MobileInputManager::RequestHideMobileInput(mobileInputHidingReason, skipAnim); }
void MobileInputHidingHelper::OnDisable() { MobileInputManager::RequestShowMobileInput(mobileInputHidingReason, skipAnim); }

// ---- touch control views

engine::RectTransform* TouchControlView::rect() const { return GetComponent<engine::RectTransform>(); }

// Looked up on every call and not kept, so a change of the active rig is followed. The link is the
// object's name: renaming the object breaks it.
engine::TouchControl* TouchControlView::control() const {
  engine::TouchRig* rig = engine::TouchRig::active();
  return rig ? rig->Find(gameObject()->name()) : nullptr;
}

// Centre and radius are written before ForceInitialize, so the control sets itself up from the new
// values. Call this after every move or resize, or the rig keeps reacting at the old place.
void TouchControlView::ForceInit() {
  ++initializations;
  engine::TouchControl* c = control();
  if (!c) return;
  c->view = gameObject();
  const engine::Vector3 p = transform()->position();
  c->center = {p.x, p.y};
  if (const engine::RectTransform* r = rect()) {
    const float scale = std::fabs(transform()->lossyScale().x);
    // Half the longer side in screen pixels: a 120 by 80 rectangle at scale 1.5 gives 90. The
    // absolute scale keeps a mirrored control's radius positive.
    c->radius = 0.5f * std::max(r->sizeDelta.x, r->sizeDelta.y) * scale;
  }
  c->ForceInitialize();
}

// Measures the distance from the point to the nearest part of the rectangle, taking the
// transform's position as its centre. With half sizes 50 and 30, a point 53 right and 34 up has dx
// 3 and dy 4, so it is hit from a radius of 5 upwards. Inside the rectangle both are 0.
bool TouchControlView::HitTest(engine::Vector2 screenPoint, float radius) const {
  const engine::RectTransform* r = rect();
  if (!r) return false;
  const engine::Vector3 p = transform()->position();
  const engine::Vector3 scale = transform()->lossyScale();
  const float halfW = 0.5f * r->sizeDelta.x * std::fabs(scale.x);
  const float halfH = 0.5f * r->sizeDelta.y * std::fabs(scale.y);
  const float dx = std::max(0.0f, std::fabs(screenPoint.x - p.x) - halfW);
  const float dy = std::max(0.0f, std::fabs(screenPoint.y - p.y) - halfH);
  return dx * dx + dy * dy <= radius * radius;
}

// ---- stored form

std::string HUDConfig::ToJson() const {
  // The ordered type keeps keys in insertion order; plain nlohmann::json would sort them by name.
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["shootingZoneAspect"] = shootingZoneAspect;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto vec = [](const engine::Vector3& v) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["x"] = v.x;
    o["y"] = v.y;
    o["z"] = v.z;
    return o;
  };
  for (const ControlConfig& c : controlConfigs) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["name"] = c.name;
    entry["localPosition"] = vec(c.localPosition);
    entry["localScale"] = vec(c.localScale);
    list.push_back(std::move(entry));
  }
  root["controlConfigs"] = std::move(list);
  return root.dump();
}

bool HUDConfig::FromJson(const std::string& text, Parsed& out) {
  // With exceptions switched off, malformed text comes back as a discarded value and not as a
  // throw.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return false;
  // Starts from the defaults, in which the aspect is 0 and valid. Text without an aspect therefore
  // still sets the split, and ApplyAspect raises the 0 to 0.5.
  out = {};
  if (auto it = root.find("shootingZoneAspect"); it != root.end()) {
    out.aspectValid = UsableNumber(&*it, out.shootingZoneAspect);
  }
  const auto list = root.find("controlConfigs");
  // A missing list is not a failure: the aspect alone can still be applied.
  if (list == root.end() || !list->is_array()) return true;
  for (const nlohmann::json& item : *list) {
    // The limit counts entries kept; malformed items skipped below do not use it up.
    if (out.entries.size() >= kMostStoredEntries) break;
    if (!item.is_object()) continue;
    const auto name = item.find("name");
    if (name == item.end() || !name->is_string()) continue;
    Parsed::Entry entry;
    entry.name = name->get<std::string>();
    if (auto pos = item.find("localPosition"); pos != item.end() && pos->is_object()) {
      const char* keys[3] = {"x", "y", "z"};
      float values[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        const auto v = pos->find(keys[i]);
        // Each axis is judged alone. For x = 5, y missing and z a string, the flags are true,
        // false, false, and only x will move the control.
        entry.validPosition[i] = v != pos->end() && UsableNumber(&*v, values[i]);
      }
      entry.localPosition = {values[0], values[1], values[2]};
    }
    if (auto scale = item.find("localScale"); scale != item.end() && scale->is_object()) {
      // One axis is enough, because SetTouchControlScale gives all three the same value.
      const auto x = scale->find("x");
      entry.validScale = x != scale->end() && UsableNumber(&*x, entry.scale);
    }
    out.entries.push_back(std::move(entry));
  }
  return true;
}

// ---- the layout of a HUD canvas

void MobileInputHUDConfig::Start() {
  if (!initializeOnStart) return;
  Initialize();
  if (loadConfigOnStart) LoadConfigs();
}

void MobileInputHUDConfig::OnDestroy() {
  // The editor holds plain pointers, so a layout must leave its list before it dies. Leaving
  // without having joined is harmless.
  if (auto* editor = MobileInputHUDCustomization::instance()) editor->UnregisterCallbackReceiver(this);
}

void MobileInputHUDConfig::Initialize() {
  if (initialized) return;
  std::vector<TouchControlView*> found;
  gameObject()->GetComponentsInChildren(found, true);
  controls.clear();
  for (TouchControlView* view : found)
    if (view->kind == TouchControlViewKind::Control) controls.emplace_back(view);
  if (!initializedDefaultConfigs) {
    // Done before any position is read, so that recorded defaults and edge clamping work on
    // laid-out rectangles.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(GetComponent<engine::RectTransform>());
    // If two controls share a name, the later one takes the entry: both are saved, but a stored
    // entry reaches only that one.
    for (const auto& view : controls) controlDictionary[view->gameObject()->name()] = view;
    initializedDefaultConfigs = true;
  }
  if (registerCustomizationCallback)
    if (auto* editor = MobileInputHUDCustomization::instance()) editor->RegisterCallbackReceiver(this);
  initialized = true;
}

void MobileInputHUDConfig::LoadConfigs() {
  if (!initialized) Initialize();
  // Controls that the stored text does not mention go back to the defaults instead of keeping an
  // earlier edit. This has an effect only once RecordDefaultConfig has run; otherwise the stored
  // values go over the current layout.
  ResetConfigs();
  const std::string text = engine::PlayerPrefs::GetString(touchInputHUDConfigKey, "");
  if (text.empty()) return;
  HUDConfig::Parsed parsed;
  if (!HUDConfig::FromJson(text, parsed)) return;  // unreadable: the layout stays, silently
  Load(parsed);
}

void MobileInputHUDConfig::SaveConfigs() {
  // The key is shared by all layouts, which is how the others find the new text when OnChange
  // makes them load again.
  engine::PlayerPrefs::SetString(touchInputHUDConfigKey, GetCurrentConfig().ToJson());
}

HUDConfig MobileInputHUDConfig::GetCurrentConfig() const {
  HUDConfig config;
  if (const engine::RectTransform* zone = shootingZone.Get()) config.shootingZoneAspect = zone->anchorMin.y;
  for (const auto& view : controls) {
    if (!view) continue;
    const engine::Transform* t = view->transform();
    config.controlConfigs.push_back({view->gameObject()->name(), t->localPosition(), t->localScale()});
  }
  return config;
}

// Takes whatever the controls show now, so it must run before stored values are applied, or the
// player's layout would become the default.
void MobileInputHUDConfig::RecordDefaultConfig() {
  defaultConfig = GetCurrentConfig();
  hasDefaultConfig = true;
}

void MobileInputHUDConfig::ResetConfigs() {
  if (!hasDefaultConfig) return;
  Load(defaultConfig);
  engine::Debug::Log("HUDResetConfigs");
}

bool MobileInputHUDConfig::IsShootingZone(const TouchControlView* control) const {
  // The zone is held as a RectTransform and the control as a view, so they are compared by the
  // object both sit on.
  const engine::RectTransform* zone = shootingZone.Get();
  return zone && control && zone->gameObject() == control->gameObject();
}

void MobileInputHUDConfig::ApplyAspect(float aspect) {
  // One value sets the top of the walk zone and the bottom of the shooting zone, so the two meet
  // without gap or overlap. A value of 0.3 becomes 0.5, and 0.95 becomes 0.9.
  const float a = std::clamp(aspect, 0.5f, 0.9f);
  if (auto* walk = walkZone.Get()) walk->anchorMax.y = a;
  if (auto* shoot = shootingZone.Get()) shoot->anchorMin.y = a;
}

// Recorded values need no checking, so every flag is set and both sources share the overload
// below.
void MobileInputHUDConfig::Load(const HUDConfig& config) {
  HUDConfig::Parsed parsed;
  parsed.shootingZoneAspect = config.shootingZoneAspect;
  for (const ControlConfig& c : config.controlConfigs) {
    HUDConfig::Parsed::Entry e;
    e.name = c.name;
    e.localPosition = c.localPosition;
    e.validPosition[0] = e.validPosition[1] = e.validPosition[2] = true;
    e.scale = c.localScale.x;
    e.validScale = true;
    parsed.entries.push_back(std::move(e));
  }
  Load(parsed);
}

void MobileInputHUDConfig::Load(const HUDConfig::Parsed& config) {
  // Before Initialize there are no names to match, so the call is dropped and not kept for later.
  if (!initialized) return;
  if (config.aspectValid) ApplyAspect(config.shootingZoneAspect);
  for (const auto& entry : config.entries) {
    auto it = controlDictionary.find(entry.name);
    if (it == controlDictionary.end()) continue;
    TouchControlView* view = it->second.Get();
    if (!view) continue;
    // The shooting zone is placed by its anchors in ApplyAspect, so its stored position and scale
    // are ignored. It is still re-initialized below, since its rectangle may have changed.
    if (!IsShootingZone(view)) {
      // Scale goes before position: SetTouchControlPosition clamps with the scale the control has
      // at that moment.
      if (entry.validScale) SetTouchControlScale(view, entry.scale);
      engine::Vector3 p = view->transform()->localPosition();
      if (entry.validPosition[0]) p.x = entry.localPosition.x;
      if (entry.validPosition[1]) p.y = entry.localPosition.y;
      if (entry.validPosition[2]) p.z = entry.localPosition.z;
      SetTouchControlPosition(view, p);
    }
    view->ForceInit();
  }
  // The second joystick takes only the scale, so both look the same size while each keeps its own
  // place.
  if (auto* joystick = walkJoystick.Get())
    if (auto* copy = walkZoneJoystick.Get()) copy->transform()->SetLocalScale(joystick->transform()->localScale());
}

void MobileInputHUDConfig::SetTouchControlScale(TouchControlView* control, float scale) {
  if (control) control->transform()->SetLocalScale({scale, scale, scale});
}

void MobileInputHUDConfig::SetTouchControlPosition(TouchControlView* control, engine::Vector3 p) {
  if (!control) return;
  engine::Transform* t = control->transform();
  const engine::Transform* parent = t->parent();
  const engine::RectTransform* parentRect = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  const engine::RectTransform* own = control->rect();
  // Keeps the scaled rectangle inside its parent. For a parent from -400 to 400 and a control from
  // -50 to 50 at scale 2, x may run from -300 to 300, so 380 becomes 300. At -250 to 250 the
  // limits cross (100 and -100) and x is pinned to 100. Without a parent rectangle the position is
  // used as given.
  if (parentRect && own) {
    const engine::Rect P = parentRect->rect();
    const engine::Rect R = own->rect();
    const float s = t->localScale().x;
    p.x = ClampTo(p.x, P.xMin() - s * R.xMin(), P.xMax() - s * R.xMax());
    p.y = ClampTo(p.y, P.yMin() - s * R.yMin(), P.yMax() - s * R.yMax());
  }
  t->SetLocalPosition(p);
}

void MobileInputHUDConfig::ForceInit() {
  for (const auto& view : controls)
    if (view) view->ForceInit();
}

// ---- the layout editor

void MobileInputHUDCustomization::Awake() {
  Singleton::Awake();
  // The edited layout must not load by itself in Start: DoInitialize has to record its defaults
  // first.
  if (auto* edited = config.Get()) {
    edited->initializeOnStart = false;
    edited->loadConfigOnStart = false;
  }
}

void MobileInputHUDCustomization::OnEnable() {
  // The first enabling needs no request, because DoInitialize loads then. Later ones ask Update to
  // load again, which discards edits that were not saved.
  if (enabledOnce_) pendingToLoad = true;
  enabledOnce_ = true;
}

bool MobileInputHUDCustomization::IsCustomizable(const TouchControlView* control) const {
  if (!control || control->kind != TouchControlViewKind::Control) return false;
  for (const auto& ignored : ignoredTouchControls)
    if (ignored.Get() == control) return false;
  return true;
}

void MobileInputHUDCustomization::RegisterCallbackReceiver(IMobileInputHUDCustomizationCallbackReceiver* receiver) {
  // A receiver registered twice is listed once, so it gets one OnChange per save.
  if (std::find(callbackReceivers.begin(), callbackReceivers.end(), receiver) == callbackReceivers.end())
    callbackReceivers.push_back(receiver);
}
void MobileInputHUDCustomization::UnregisterCallbackReceiver(IMobileInputHUDCustomizationCallbackReceiver* receiver) {
  std::erase(callbackReceivers, receiver);
}

void MobileInputHUDCustomization::Show() {
  if (auto* c = content.Get()) c->SetActive(true);
}
void MobileInputHUDCustomization::Hide() {
  Reset();
  if (auto* c = content.Get()) c->SetActive(false);
}

// Receivers unregister when destroyed, so every listed one is alive.
void MobileInputHUDCustomization::Save() {
  // The text is stored before the receivers are told, since they answer by reading it.
  if (auto* edited = config.Get()) edited->SaveConfigs();
  // A copy is walked, so a receiver may register or unregister during OnChange without upsetting
  // the loop.
  const auto receivers = callbackReceivers;
  for (auto* receiver : receivers)
    if (receiver) receiver->OnChange();
  Hide();
}

void MobileInputHUDCustomization::ResetToDefault() {
  // Changes only the controls on screen; the stored text stays until Save.
  if (auto* edited = config.Get()) edited->ResetConfigs();
}

void MobileInputHUDCustomization::Reset() {
  currentTouchControl = nullptr;
  lastTouchCount = 0;
  dragging = false;
}

void MobileInputHUDCustomization::Initialize() {
  if (auto* edited = config.Get()) {
    edited->Initialize();
    edited->RecordDefaultConfig();
  }
}

void MobileInputHUDCustomization::InitializeCustomization() {
  if (customizationInitialized) return;
  controlList.clear();
  if (auto* edited = config.Get())
    for (const auto& view : edited->controls)
      if (IsCustomizable(view.Get())) controlList.push_back(view);
  // A tenth of a centimetre: at the default 160 dots an inch, about 6.3 pixels of tolerance around
  // a control.
  fingerRadInPx = dotsPerCM * 0.1f;
  customizationInitialized = true;
}

// The order matters: the defaults are recorded before Load applies the stored layout, and the
// control list is built from the controls that Initialize collects.
void MobileInputHUDCustomization::DoInitialize() {
  Initialize();
  InitializeCustomization();
  Load();
  Reset();
  didInitialize_ = true;
}

void MobileInputHUDCustomization::Load() {
  if (auto* edited = config.Get()) edited->LoadConfigs();
}

void MobileInputHUDCustomization::Update() {
  const engine::GameObject* shownContent = content.Get();
  const bool shown = shownContent && shownContent->activeInHierarchy();
  if (shown && !didInitialize_) {
    DoInitialize();
    pendingToLoad = false;
  } else if (shown && pendingToLoad) {
    Load();
    Reset();
    pendingToLoad = false;
  }
  // A load still pending here means the content is hidden; touches wait until the layout has been
  // read again.
  if (!customizationInitialized || pendingToLoad) return;
  const int count = engine::Input::touchCount();
  if (count == 1) {
    HandleSingleTouch(engine::Input::GetTouch(0));
    lastTouchCount = 1;
  } else if (count == 2) {
    // Called before the count is stored, so that HandleTwoTouch can tell the first frame of a
    // pinch by `lastTouchCount` not being 2.
    HandleTwoTouch(engine::Input::GetTouch(0), engine::Input::GetTouch(1));
    lastTouchCount = 2;
  } else {
    // No touch, or three and more, ends a pinch; the next one measures from a new starting
    // distance.
    lastTouchCount = 0;
  }
}

void MobileInputHUDCustomization::HandleSingleTouch(const engine::Touch& touch) {
  MobileInputHUDConfig* edited = config.Get();
  switch (touch.phase) {
    case engine::TouchPhase::Began:
      singleTouchBeganPoint = touch.position;
      break;
    case engine::TouchPhase::Moved: {
      if (!dragging) {
        // Below the threshold (0.15 cm, about 9.4 pixels by default) the touch still counts as a
        // tap. The movement that crosses it only starts the drag; the control moves from the next
        // one on.
        if (engine::Vector2::Distance(touch.position, singleTouchBeganPoint) > dragThresholdInPX()) dragging = true;
        break;
      }
      TouchControlView* selected = currentTouchControl.Get();
      if (!selected || !edited) break;
      if (edited->IsShootingZone(selected)) {
        if (auto* zone = edited->shootingZone.Get()) {
          const float screenHeight = static_cast<float>(engine::Screen::height());
          // Anchors are fractions of the height: 108 pixels on a 1080-pixel screen move the split
          // by 0.1.
          zone->anchorMin.y = std::clamp(zone->anchorMin.y + touch.deltaPosition.y / screenHeight, 0.5f, 0.9f);
        }
      } else {
        const engine::Canvas* c = canvas.Get();
        // Touches are in screen pixels and local positions in canvas units: at a factor of 1.5, a
        // drag of 30 pixels moves the control by 20. A missing canvas or a factor of 0 counts as
        // 1, which avoids a division by zero.
        const float scaleFactor = c && c->scaleFactor > 0 ? c->scaleFactor : 1.0f;
        const engine::Vector3 p = selected->transform()->localPosition();
        edited->SetTouchControlPosition(
            selected, {p.x + touch.deltaPosition.x / scaleFactor, p.y + touch.deltaPosition.y / scaleFactor, p.z});
      }
      break;
    }
    case engine::TouchPhase::Ended:
      // Only a tap selects. A tap that hits nothing leaves the selection as it was.
      if (!dragging) {
        // The kit reports the topmost control first: the one drawn last.
        for (auto it = controlList.rbegin(); it != controlList.rend(); ++it) {
          if (*it && IsCustomizable(it->Get()) && (*it)->HitTest(touch.position, fingerRadInPx)) {
            currentTouchControl = *it;
            break;
          }
        }
      }
      dragging = false;
      break;
    default:
      break;
  }
}

void MobileInputHUDCustomization::HandleTwoTouch(const engine::Touch& first, const engine::Touch& second) {
  MobileInputHUDConfig* edited = config.Get();
  TouchControlView* selected = currentTouchControl.Get();
  // The shooting zone has a split line and no size of its own, so it cannot be pinched.
  if (!edited || !selected || edited->IsShootingZone(selected)) return;
  const float d = engine::Vector2::Distance(first.position, second.position);
  if (lastTouchCount != 2) {
    // Later frames scale from this starting size and distance, not from the previous frame, so
    // rounding does not build up.
    initialLocalScale = selected->transform()->localScale().x;
    initialScalingPointsDistance = d;
  }
  if (!(initialScalingPointsDistance > 0)) return;  // both fingers began on one point
  const float s0 = initialLocalScale;
  const float d0 = initialScalingPointsDistance;
  // The size changes by twice the relative change in distance: from scale 1 and 200 pixels,
  // spreading to 250 gives 1 + 2 * 50 / 200 = 1.5. The result stays between 0.75 and 3.
  edited->SetTouchControlScale(selected, std::clamp(s0 + 2 * (d - d0) / d0, 0.75f, 3.0f));
  // The position is set again unchanged for the sake of its clamping: a control that grew near an
  // edge is pushed back inside its parent.
  edited->SetTouchControlPosition(selected, selected->transform()->localPosition());
}

void MobileInputHUDCustomization::LateUpdate() {
  const engine::GameObject* shownContent = content.Get();
  // While the content is hidden no colours change. A control deselected by Hide is therefore
  // repainted on the first frame after the editor is shown again, when `previousTouchControl`
  // still names it.
  if (!didInitialize_ || !shownContent || !shownContent->activeInHierarchy()) return;
  auto tint = [](TouchControlView* view, engine::Color color) {
    std::vector<engine::Image*> images;
    view->gameObject()->GetComponentsInChildren(images, true);
    for (engine::Image* image : images) image->color = color;
  };
  TouchControlView* current = currentTouchControl.Get();
  if (current) tint(current, selectedColor);
  TouchControlView* previous = previousTouchControl.Get();
  // Runs once per change of selection, whereas the selected control is painted each frame.
  if (previous != current && previous) tint(previous, unselectedColor);
  previousTouchControl = currentTouchControl;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MobileInputManager)
KORVANE_DEFINE_TYPE(Korvane::UI::MobileInputHidingHelper)
KORVANE_DEFINE_TYPE(Korvane::UI::TouchControlView)
KORVANE_DEFINE_TYPE(Korvane::UI::MobileInputHUDConfig)
KORVANE_DEFINE_TYPE(Korvane::UI::MobileInputHUDCustomization)
