/*
 * Runs the stage screen: a movable map of stage buttons, a difficulty selector and a detail panel
 * with stamina, rewards and a strength estimate. PvEMapMovementUI turns pointer events into a
 * selection on the current PvEMapLevels and raises onMapSelected; PvEUI answers by showing the
 * panel and recomputing its contents from the selected GameLevel. The map and movement code find
 * the screen through PvEUI::instance(), which Awake sets, so they do little or nothing before
 * that. Changing difficulty picks a new stage and goes through the same event.
 */
#include "ui/lobby/pve_stage_screen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/raid_game_availability_check.h"
#include "content/items/databases.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/mission_hint_panels.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace pvestage_detail {

// Set in Awake and cleared in OnDestroy. The outer Get() reaches the slot, the inner one resolves
// the reference, which may be null.
engine::WorldLocal<engine::Ref<PvEUI>> lastScreen;

// Both overloads ignore null, so callers can pass unassigned references. This one switches the
// object itself, the other the object that carries the component.
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}
void Show(engine::Component* component, bool shown) {
  if (component) component->gameObject()->SetActive(shown);
}
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* l = label.Get()) l->text = text;
}
std::string Translated(std::string_view term) { return LocalizationMessageCenter::GetTermTranslation(term); }
// The result is a translation term, passed to Translated by UpdateText, not text for display.
// Values other than NORMAL and HARD give "EASY".
const char* NameOf(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::NORMAL: return "NORMAL";
    case Difficulty::HARD: return "HARD";
    default: return "EASY";
  }
}
// Gate for the getters used below: callers test this before they read leveling or rest data, which
// may not have arrived when the screen is first drawn.
bool PlayerDataReady() {
  const auto& data = PlayerDataManager::playerData();
  return data.LevelingData && data.RestData && data.VIPSubscriptionData;
}

// Experience and its factor are kept apart because the callers round differently: the reward rows
// floor the product, the bonus ratio uses it unrounded. The currencies are already multiplied.
struct Gains {
  uint32_t experience = 0;  // before the VIP factor
  float experienceFactor = 1;
  CurrencyReward currencies;
};

Gains GainsOf(const GameLevel& level, uint32_t playerLevel, int32_t staminaUsage, int32_t stamina) {
  Gains gains;
  gains.experience = level.GetPlayerExperienceGain(playerLevel, staminaUsage, stamina);
  level.GetPlayerCurrencyGain(playerLevel, staminaUsage, stamina, gains.currencies);
  // The data pointer is tested first, so the subscription getter is not reached without data. An
  // expired subscription has no remaining time and leaves the factor at 1.
  const bool vip = PlayerDataManager::playerData().VIPSubscriptionData &&
                   PlayerDataManager::GetVIPSubscriptionData().GetRemainingTime().count() > 0;
  if (const VIPSettings* settings = VIPSettings::instance(); vip && settings) {
    const VIPSettings& vipSettings = *settings;
    gains.experienceFactor = vipSettings.gameEndExperienceRewardsFactor;
    // The product is held at zero or above before the cast, because converting a negative float to
    // an unsigned type is undefined. The cast drops the fraction: 7 with a factor of 1.5 is 10.5
    // and becomes 10.
    const auto scale = [](uint32_t& amount, float factor) {
      amount = static_cast<uint32_t>(std::max(0.0f, static_cast<float>(amount) * factor));
    };
    scale(gains.currencies.DiamondReward, vipSettings.gameEndDiamondRewardsFactor);
    scale(gains.currencies.CoinReward, vipSettings.gameEndCoinsRewardsFactor);
    scale(gains.currencies.MedalReward, vipSettings.gameEndMedalRewardsFactor);
    scale(gains.currencies.SteelReward, vipSettings.gameEndSteelRewardsFactor);
    scale(gains.currencies.CopperReward, vipSettings.gameEndCopperRewardsFactor);
  }
  // ArenaTicketReward is not scaled, so it comes back exactly as GetPlayerCurrencyGain filled it
  // in.
  return gains;
}

// "{ceil(ratio*100)}%", or nothing to say when the stage's base reward is zero.
std::string Percent(std::optional<float> ratio) {
  if (!ratio) return "-";
  // Rounds up, so a partial percent counts as a whole one: a ratio of 1.255 is 125.5 and shows as
  // 126%.
  return FormatComposite("{0}%", {std::to_string(static_cast<int64_t>(std::ceil(*ratio * 100)))});
}

// Writes both coordinates, because anchoredPosition is assigned as a whole; the caller passes in
// the y it wants to keep.
void MoveX(engine::RectTransform* bar, float x, float y) {
  if (bar) bar->anchoredPosition = {x, y};
}

}  // namespace pvestage_detail

namespace ps = pvestage_detail;

// ---- levels ----

const GameLevel* GameLevelProxy::GetItem() const {
  // Negative means no level. The test has to come before the cast, since -1 would turn into
  // 4294967295 and be looked up as a real ID. The dynamic_cast then yields null for an item that
  // is not a GameLevel.
  if (itemID < 0) return nullptr;
  const auto* database = GameLevelDatabase::instance();
  return database ? dynamic_cast<const GameLevel*>(database->GetItemByID(static_cast<uint32_t>(itemID))) : nullptr;
}

// The level applies its own rules and calls back for each stage it wants checked; the answer comes
// from ClientStageManager. Every availability test in this file goes through here, so buttons,
// selection and difficulty locks agree.
bool IsLevelAvailable(const GameLevel& level) {
  return level.IsAvailable(false, [](const BaseStage& stage) {
    return ClientStageManager::instance().IsStageAvailable(&stage);
  });
}

// ---- the stage button ----

const GameLevel* PvEMapButton::GameLevel_() {
  // Looked up on first use and then kept. A failed lookup stays null and is tried again on the
  // next call, so asking before the database is loaded does no lasting harm. Once found, a later
  // change of gameLevel has no effect.
  if (!level_) level_ = gameLevel.GetItem();
  return level_;
}

// Switches the renderer and not the object, so a deselected button stays active and can still be
// hit by the ray in CheckMapButton.
void PvEMapButton::SetSelected(bool selected) {
  if (auto* renderer = gameObject()->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(selected);
}

void PvEMapButton::Start() {
  const auto* level = GameLevel_();
  ps::Show(boss, level && level->isBossExist);
}

// ---- the map model ----

void PvELevelGroup::Init() {
  // Cleared before the parent is checked, so a group without a parent ends up empty instead of
  // keeping old buttons, and a repeated Init adds no duplicates.
  mapButtons.clear();
  auto* root = parent.Get();
  if (!root) return;
  std::vector<PvEMapButton*> found;
  root->gameObject()->GetComponentsInChildren(found, true);
  for (auto* button : found) mapButtons.emplace_back(button);
}

// One available stage is enough. The buttons are collected on demand, so this also works before
// the map's Init has run.
bool PvELevelGroup::isUnlocked() {
  if (mapButtons.empty()) Init();
  return std::any_of(mapButtons.begin(), mapButtons.end(), [](const engine::Ref<PvEMapButton>& button) {
    const auto* level = button.Get() ? button.Get()->GameLevel_() : nullptr;
    return level && IsLevelAvailable(*level);
  });
}

// The groups must be filled first: SetLastAvailableStage returns at once while the first group has
// no buttons.
void PvEMapLevels::Init() {
  for (auto& group : levelGroups) group.Init();
  SetLastAvailableStage();
}

void PvEMapLevels::RefreshLevelGroup() {
  for (auto& group : levelGroups)
    for (auto& ref : group.mapButtons)
      if (auto* button = ref.Get()) {
        // A button without a level is hidden. For a raid that is not open, level 1 still shows and
        // level 2 does not.
        const auto* level = button->GameLevel_();
        // The first raid stage always shows, so that the raid can be seen before it opens.
        const bool shown = level && (IsLevelAvailable(*level) || (level->isRaid && level->level < 2));
        button->gameObject()->SetActive(shown);
      }
}

// Activates or deactivates each group's parent, which takes all its buttons along without changing
// their own active state from RefreshLevelGroup.
void PvEMapLevels::SelectGroupByDifficulty(Difficulty difficulty) {
  for (auto& group : levelGroups)
    if (auto* parent = group.parent.Get()) parent->gameObject()->SetActive(group.difficulty == difficulty);
}

PvELevelGroup* PvEMapLevels::GetLevelGroup(Difficulty difficulty) {
  for (auto& group : levelGroups)
    if (group.difficulty == difficulty) return &group;
  // Falls back to the first group, so the result is null just when there are no groups. Callers
  // must not take a non-null result as proof that the difficulty exists on this map. The pointer
  // refers into levelGroups and is valid until that vector changes.
  return levelGroups.empty() ? nullptr : &levelGroups.front();
}

void PvEMapLevels::SetLastAvailableStage() {
  if (levelGroups.empty() || levelGroups.front().mapButtons.empty()) return;
  int32_t bestLevel = 0;
  Difficulty bestDifficulty = Difficulty::EASY;
  for (auto& group : levelGroups)
    for (auto& ref : group.mapButtons) {
      auto* button = ref.Get();
      const auto* level = button ? button->GameLevel_() : nullptr;
      if (!level || !IsLevelAvailable(*level)) continue;
      // The comparison is strict, so among equal level numbers the first button found stays. A
      // later group must also beat the number reached so far: with EASY open up to 5 and NORMAL up
      // to 3, EASY 5 remains selected.
      if (group.difficulty >= bestDifficulty && level->level > bestLevel) {
        selectedMap_ = ref;
        bestLevel = level->level;
        bestDifficulty = group.difficulty;
      }
    }
}

// Picks the highest available stage inside the difficulty chosen on the screen, so selectedDiff_
// has to be set before this runs. Without a screen, EASY is assumed.
void PvEMapLevels::SetLastStage() {
  if (levelGroups.empty() || levelGroups.front().mapButtons.empty()) return;
  auto* screen = PvEUI::instance();
  auto* group = GetLevelGroup(screen ? screen->selectedDiff() : Difficulty::EASY);
  if (!group || group->mapButtons.empty()) return;
  engine::Ref<PvEMapButton> best;
  int32_t bestLevel = 0;
  for (auto& ref : group->mapButtons) {
    auto* button = ref.Get();
    const auto* level = button ? button->GameLevel_() : nullptr;
    if (level && IsLevelAvailable(*level) && level->level > bestLevel) {
      best = ref;
      bestLevel = level->level;
    }
  }
  // With nothing available the group's first button is taken, so the selection belongs to the
  // group just shown instead of staying on a button of the previous difficulty.
  selectedMap_ = best.Get() ? best : group->mapButtons.front();
}

// Searches by level number within the selected difficulty and does not test availability. If no
// button matches, the earlier selection stands.
void PvEMapLevels::SetFocusedStage(int32_t level) {
  if (mapType != PvEMapType::Normal) return;
  auto* screen = PvEUI::instance();
  auto* group = GetLevelGroup(screen ? screen->selectedDiff() : Difficulty::EASY);
  if (!group) return;
  for (auto& ref : group->mapButtons) {
    auto* button = ref.Get();
    const auto* item = button ? button->GameLevel_() : nullptr;
    if (item && item->level == level) {
      selectedMap_ = ref;
      return;
    }
  }
}

PvEMapButton* PvEMapLevels::selectedMap() {
  auto* easy = GetLevelGroup(Difficulty::EASY);
  // During the tutorial the stored selection is ignored, and the first stage marked canBeTutorial
  // is returned whatever was tapped. selectedMap_ itself is left alone, so it applies again
  // afterwards. Without such a stage the result is null, which callers must handle.
  if (CooperativeHubServices::PveTutorialInProgress()) {
    if (!easy) return nullptr;
    for (auto& ref : easy->mapButtons) {
      auto* button = ref.Get();
      const auto* level = button ? button->GameLevel_() : nullptr;
      if (level && level->canBeTutorial) return button;
    }
    return nullptr;
  }
  // This getter can write: with no valid selection it stores the first button of the EASY group,
  // or of the first group if there is no EASY one.
  if (!selectedMap_.Get() && easy && !easy->mapButtons.empty()) selectedMap_ = easy->mapButtons.front();
  return selectedMap_.Get();
}

// ---- the map's movement ----

void PvEMapMovementUI::Awake() { canvasScaler_ = engine::Ref<engine::CanvasScaler>(gameObject()->GetComponentInParent<engine::CanvasScaler>(true)); }

// Availability may have changed while the map was hidden, so the buttons are refreshed before the
// focus is set. The forced move starts the glide without waiting for a pointer release.
void PvEMapMovementUI::OnEnable() {
  auto* screen = PvEUI::instance();
  if (!screen || !screen->currentMap()) return;
  screen->currentMap()->RefreshLevelGroup();
  SetFocusToCurrentMap(true);
}

// Clears the movement flags so that a half-finished glide does not resume on the next enable, and
// takes the highlight off the selected button. The screen may already be gone, hence the null
// checks.
void PvEMapMovementUI::OnDisable() {
  isShowingMap_ = isDragging_ = isMouseUp_ = false;
  auto* screen = PvEUI::instance();
  auto* map = screen ? screen->currentMap() : nullptr;
  if (auto* selected = map ? map->selectedMap() : nullptr) selected->SetSelected(false);
}

// Limits the two axes the map is dragged along and passes y through. std::clamp requires each
// minimum to be no greater than its maximum.
engine::Vector3 PvEMapMovementUI::LimitPosition(float x, float y, float z) const {
  return {std::clamp(x, mapMinX, mapMaxX), y, std::clamp(z, mapMinZ, mapMaxZ)};
}

void PvEMapMovementUI::SetFocusToCurrentMap(bool forceMove) {
  auto* screen = PvEUI::instance();
  auto* map = screen ? screen->currentMap() : nullptr;
  auto* selected = map ? map->selectedMap() : nullptr;
  if (!selected) return;
  selected->SetSelected(true);
  auto* mapTransform = map->map.Get();
  auto* target = targetPos.Get();
  if (mapTransform && target) {
    // Shifts the map by the distance from the button to the target, in world space. On one axis,
    // with the map at 10, the button at 14 and the target at 5, the goal is 10 + (5 - 14) = 1,
    // which brings the button to 5.
    const engine::Vector3 goal = mapTransform->position() + (target->position() - selected->transform()->position());
    map->mapDragPos = goal;
    // A second copy of the goal, because a drag overwrites mapDragPos; OnMapPointerUp restores it
    // from here.
    map->mapDeltaPos = goal;
  }
  isShowingMap_ = true;
  // Update glides when both flags are set. After a tap the second one comes from the pointer
  // release; a forced move has no release to wait for.
  if (forceMove) isMouseUp_ = true;
  // Reaches PvEUI::ShowDetailPanel(true), which fills the panel from the selection, so the
  // selection must be final by now.
  onMapSelected.Invoke(true);
}

void PvEMapMovementUI::OnMapPointerDown(engine::Vector2 screenPosition) {
  isDragging_ = false;
  CheckMapButton(screenPosition);
  // Cleared last so that a flag left from an earlier release cannot start the glide while the
  // finger is still down.
  isMouseUp_ = false;
}

void PvEMapMovementUI::CheckMapButton(engine::Vector2 screenPosition) {
  auto* camera = mapCamera.Get();
  // Reset before any early return, so a touch that hits no stage leaves no glide pending, and the
  // release that follows does nothing.
  isShowingMap_ = false;
  // A camera filming into nothing yet (an image not laid out) cannot be aimed through.
  if (!camera || camera->pixelWidth() <= 0 || camera->pixelHeight() <= 0) return;
  // The touch in the map camera's pixels, then a ray through it between the clip planes.
  const float px = screenPosition.x * static_cast<float>(camera->pixelWidth()) / static_cast<float>(engine::Screen::width());
  const float py =
      screenPosition.y * static_cast<float>(camera->pixelHeight()) / static_cast<float>(engine::Screen::height());
  // Maps camera pixels to the range -1 to 1. On a 1600 wide screen with a 400 wide camera image, a
  // touch at x = 1200 is pixel 300, and 300 / 400 * 2 - 1 gives 0.5.
  const float nx = px / static_cast<float>(camera->pixelWidth()) * 2 - 1;
  const float ny = py / static_cast<float>(camera->pixelHeight()) * 2 - 1;
  // Projection times view takes world points to clip space, so the inverse takes the touch back to
  // the world. Depth -1 lies on the near plane and 1 on the far plane; the two points give the
  // ray.
  const engine::Matrix4x4 inverse = (camera->projectionMatrix() * camera->worldToCameraMatrix()).inverse();
  const engine::Vector3 nearPoint = inverse.MultiplyPoint({nx, ny, -1});
  const engine::Vector3 farPoint = inverse.MultiplyPoint({nx, ny, 1});
  const engine::Vector3 direction = (farPoint - nearPoint).normalized();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(nearPoint, direction, hit, 350, 1) || !hit.collider) return;
  auto* button = hit.collider->gameObject()->GetComponent<PvEMapButton>();
  auto* screen = PvEUI::instance();
  auto* map = screen ? screen->currentMap() : nullptr;
  if (!button || !map) return;
  // Must happen before SetSelectedMap, because after it selectedMap() would return the new button
  // and the old highlight would stay on.
  if (auto* previous = map->selectedMap()) previous->SetSelected(false);
  map->SetSelectedMap(button);
  SetFocusToCurrentMap(false);
}

void PvEMapMovementUI::OnMapDrag(engine::Vector2 delta) {
  if (auto* scaler = canvasScaler_.Get()) {
    // Converts screen pixels to canvas reference units so that a drag feels the same at each
    // resolution. With a reference width of 1920 on a 960 pixel screen, a movement of 10 becomes
    // 20.
    delta.x *= scaler->referenceResolution.x / static_cast<float>(engine::Screen::width());
    delta.y *= scaler->referenceResolution.y / static_cast<float>(engine::Screen::height());
  } else {
    engine::Debug::LogWarning("Your canvas scaler is null, dragging would have different speed in every resolution");
  }
  auto* screen = PvEUI::instance();
  auto* map = screen ? screen->currentMap() : nullptr;
  if (map && map->map.Get()) {
    const engine::Vector3 local = map->map.Get()->localPosition();
    // The goal is the map's present local position plus this one movement, limited to the map's
    // bounds. Vertical finger movement goes to z, since the map lies in the x-z plane.
    map->mapDragPos = LimitPosition(local.x + delta.x, local.y, local.z + delta.y);
  }
  // mapDragPos now holds a local position, while SetFocusToCurrentMap stores a world position in
  // it. Clearing this flag and setting isDragging_ makes Update read it in the right space.
  isShowingMap_ = false;
  isDragging_ = true;
  onMapSelected.Invoke(false);
}

void PvEMapMovementUI::OnMapPointerUp() {
  // A drag since the touch has cleared the flag, so releasing after a drag does not pull the map
  // back to the tapped stage.
  if (!isShowingMap_) return;
  auto* screen = PvEUI::instance();
  if (auto* map = screen ? screen->currentMap() : nullptr) map->mapDragPos = map->mapDeltaPos;
  isMouseUp_ = true;
}

// Must name the same event types as the switch in OnPointerEvent; a type added in one place needs
// adding in the other.
bool PvEMapMovementUI::HandlesPointerEvent(engine::PointerEventType type) const {
  return type == engine::PointerEventType::Down || type == engine::PointerEventType::Drag ||
         type == engine::PointerEventType::Up;
}

void PvEMapMovementUI::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) {
  switch (type) {
    case engine::PointerEventType::Down: OnMapPointerDown(data.position); break;
    case engine::PointerEventType::Drag: OnMapDrag(data.delta); break;
    case engine::PointerEventType::Up: OnMapPointerUp(); break;
    default: break;
  }
}

// Two movements share mapDragPos: dragging works in local space, gliding to a stage in world
// space, and dragging takes precedence. Each frame covers a fraction of the remaining distance, so
// the approach slows down and ends within 0.1. From a distance of 10 with a step of 0.5, it takes
// seven frames to reach 0.078.
void PvEMapMovementUI::Update() {
  auto* screen = PvEUI::instance();
  auto* map = screen ? screen->currentMap() : nullptr;
  auto* mapTransform = map ? map->map.Get() : nullptr;
  if (!mapTransform) return;
  const float step = mapMoveSpeed * engine::Time::deltaTime();
  if (isDragging_) {
    const engine::Vector3 next = engine::Vector3::Lerp(mapTransform->localPosition(), map->mapDragPos, step);
    mapTransform->SetLocalPosition(next);
    if (engine::Vector3::Distance(next, map->mapDragPos) <= 0.1f) isDragging_ = false;
  } else if (isShowingMap_ && isMouseUp_) {
    const engine::Vector3 next = engine::Vector3::Lerp(mapTransform->position(), map->mapDragPos, step);
    mapTransform->SetPosition(next);
    if (engine::Vector3::Distance(next, map->mapDragPos) <= 0.1f) isShowingMap_ = isMouseUp_ = false;
  }
  engine::Vector3 local = mapTransform->localPosition();
  // Runs each frame, even without movement. The glide's goal comes from world positions and may
  // include height, which is removed here so the map stays on its plane.
  local.y = 0;
  mapTransform->SetLocalPosition(local);
}

// ---- a reward row ----

void PvERewardComponent::Setup(GameLevelRewardType type, uint32_t count) {
  type_ = type;
  const bool coin = type == GameLevelRewardType::SilverCoin || type == GameLevelRewardType::GoldCoin;
  const bool rare = !coin && type != GameLevelRewardType::Exp;
  ps::Show(expRewardCount.Get(), type == GameLevelRewardType::Exp);
  if (auto* label = coinRewardCount.Get()) {
    // The parent is toggled so that the icon, type and count placed under it appear and vanish
    // together.
    if (auto* parent = label->transform()->parent()) parent->gameObject()->SetActive(coin);
  }
  if (!rareRewardIcon.empty() && rareRewardIcon.front().Get()) {
    if (auto* parent = rareRewardIcon.front().Get()->transform()->parent()) parent->gameObject()->SetActive(rare);
  }
  const auto* center = GameUISettingCenter::instance();
  switch (type) {
    case GameLevelRewardType::Exp:
      ps::SetText(expRewardCount, "+ " + std::to_string(count) + " " + ps::Translated("EXP"));
      return;
    case GameLevelRewardType::SilverCoin:
    case GameLevelRewardType::GoldCoin: {
      const bool silver = type == GameLevelRewardType::SilverCoin;
      if (auto* icon = coinRewardIcon.Get(); icon && center)
        icon->sprite = silver ? center->freeIconSprite : center->goldCoinIconSprite;
      ps::SetText(coinRewardType, ps::Translated(silver ? "SilverCoin" : "GoldCoin"));
      ps::SetText(coinRewardCount, "x " + std::to_string(count));
      return;
    }
    default: break;
  }
  std::string sprite;
  if (center) {
    switch (type) {
      case GameLevelRewardType::Copper: sprite = center->copperSprite; break;
      case GameLevelRewardType::Steel: sprite = center->steelSprite; break;
      case GameLevelRewardType::Medal: sprite = center->medalsSprite; break;
      case GameLevelRewardType::Stamina: sprite = center->staminaSprite; break;
      // Covers ArenaTicket and any type without a case of its own, so a new reward type gets the
      // ticket sprite until it is added here.
      default: sprite = center->arenaTicketSprite; break;
    }
  }
  for (std::size_t i = 0; i < rareRewardIcon.size(); ++i)
    if (auto* icon = rareRewardIcon[i].Get()) {
      // Shows one icon per unit, up to the icons that exist: with five icons, a count of 3 shows
      // three and a count of 8 shows five.
      icon->gameObject()->SetActive(i < count);
      icon->sprite = sprite;
    }
}

// ---- the screen ----

PvEUI* PvEUI::instance() { return ps::lastScreen.Get().Get(); }

PvEMapLevels* PvEUI::currentMap() {
  // Needed before the clamp, whose upper bound would be -1 for an empty list. Otherwise an index
  // past the end yields the last map.
  if (mapLevels.empty()) return nullptr;
  return &mapLevels[static_cast<std::size_t>(std::clamp<int32_t>(currentMap_, 0, static_cast<int32_t>(mapLevels.size()) - 1))];
}

// Keeps the token with the button so that OnDestroy can remove exactly this handler. An unassigned
// button is skipped and leaves no entry.
void PvEUI::Bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
  if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe(std::move(action)));
}

void PvEUI::Awake() {
  // Done first, because the map and movement code reach the screen through instance().
  ps::lastScreen.Get() = engine::Ref<PvEUI>(this);
  Bind(uiBackButton, [] {
    if (auto* manager = MainMenuPanelManager::instance()) manager->ClosePVEPanel();
    if (auto* window = PvEMemberUI::instance()) window->OnPvEUIOpen(false);
  });
  Bind(selectDiffButton, [] {});
  Bind(uiReadyButton, [this] {
    if (auto* manager = MainMenuPanelManager::instance())
      if (auto* room = manager->pveRoomPanel.Get()) room->gameObject()->SetActive(true);
    // Hides the back button and disables this one while the room choice is open;
    // OnPvERoomOpen(false) undoes both.
    OnPvERoomOpen(true);
  });
  std::vector<PvEMapMovementUI*> movements;
  gameObject()->GetComponentsInChildren(movements, true);
  if (!movements.empty()) {
    mapMovement_ = engine::Ref<PvEMapMovementUI>(movements.front());
    movements.front()->onMapSelected.Subscribe([this](bool enable) { ShowDetailPanel(enable); });
  }
  // The bar's width is read once and used by UpdateStaminaBar as the distance a bar slides for one
  // full stamina range.
  if (auto* bar = bar200after.Get()) defaultBarPos_ = bar->sizeDelta.x;
  currentMap_ = 0;
  for (auto& map : mapLevels) map.Init();
  for (std::size_t i = 0; i < diffButtons.size(); ++i)
    Bind(diffButtons[i].button, [this, i] { SelectDifficulty(diffButtons[i]); });
  PlayerDataManager::onRestDataUpdate().Add(this, &PvEUI::UpdateStaminaBar);
  restSubscribed_ = true;
}

void PvEUI::Start() { InitializeDifficulty(); }

// Undoes the subscriptions made in Awake; the callbacks hold this object's address and must not
// outlive it. A button may already be destroyed, which its Ref shows as null.
void PvEUI::OnDestroy() {
  if (restSubscribed_) PlayerDataManager::onRestDataUpdate().Remove(this, &PvEUI::UpdateStaminaBar);
  restSubscribed_ = false;
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  // Cleared just when this screen is still the registered one, so a newer screen that has already
  // run Awake keeps its place.
  if (instance() == this) ps::lastScreen.Get() = nullptr;
}

// Called from Start and from OpenMap, whichever comes first; later calls return at once. The flag
// is set last, so after an exception the next call tries again.
void PvEUI::InitializeDifficulty() {
  if (initializedDifficulty_) return;
  try {
    RefreshDifficulty();
    SelectDifficulty(LoadHighestDifficulty());
    initializedDifficulty_ = true;
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("PvEUI: the difficulty selector failed: ") + error.what());
  }
}

void PvEUI::RefreshDifficulty() {
  PvEMapLevels* normal = nullptr;
  for (auto& map : mapLevels)
    if (map.mapType == PvEMapType::Normal) {
      normal = &map;
      break;
    }
  if (!normal) return;
  for (auto& button : diffButtons) {
    // EASY has no lock to evaluate, so its markers stay as they are.
    if (button.difficulty == Difficulty::EASY) continue;
    auto* group = normal->GetLevelGroup(button.difficulty);
    bool available = false;
    if (group)
      for (auto& ref : group->mapButtons) {
        auto* map = ref.Get();
        const auto* level = map ? map->GameLevel_() : nullptr;
        // A difficulty opens with its first stage: the first button whose level is below 2
        // decides, and the search stops there. If there is none, the difficulty shows as locked.
        if (level && level->level < 2) {
          available = IsLevelAvailable(*level);
          break;
        }
      }
    ps::Show(button.unlocked, available);
    ps::Show(button.locked, !available);
  }
}

// Looks at the first Normal map and ignores later ones. EASY is the answer when nothing is
// unlocked, so there is always something to select.
Difficulty PvEUI::LoadHighestDifficulty() {
  Difficulty highest = Difficulty::EASY;
  for (auto& map : mapLevels) {
    if (map.mapType != PvEMapType::Normal) continue;
    for (auto& group : map.levelGroups)
      if (group.isUnlocked() && group.difficulty > highest) highest = group.difficulty;
    break;
  }
  return highest;
}

void PvEUI::SelectDifficulty(Difficulty difficulty) {
  for (const auto& button : diffButtons)
    if (button.difficulty == difficulty) {
      SelectDifficulty(button);
      return;
    }
  SelectDifficulty(DifficultyButton{});
}

void PvEUI::SelectDifficulty(const DifficultyButton& button) {
  // The previous button is released before the new one is disabled. In this order, choosing the
  // same difficulty again still leaves its button disabled. On the first call there is no previous
  // choice to release.
  if (hasSelectedDiff_)
    for (auto& each : diffButtons)
      if (each.difficulty == selectedDiff_)
        if (auto* b = each.button.Get()) b->interactable = true;
  selectedDiff_ = button.difficulty;
  hasSelectedDiff_ = true;
  if (auto* b = button.button.Get()) {
    b->interactable = false;
    auto* own = b->gameObject()->GetComponent<engine::Image>();
    auto* selector = selectDiffButton.Get();
    if (auto* image = selector ? selector->gameObject()->GetComponent<engine::Image>() : nullptr; image && own)
      image->sprite = own->sprite;
  }
  if (auto* selector = selectDiffButton.Get()) selector->interactable = true;
  UpdateText();
  UpdateStaminaBar();
  UpdateRewardInfo();
  // The groups are switched before SetLastStage picks a stage, and the focus comes last because it
  // needs that stage. It raises onMapSelected, through which the detail panel, stamina and rewards
  // are computed again for the new stage; the updates above still saw the earlier one.
  for (auto& map : mapLevels) map.SelectGroupByDifficulty(selectedDiff_);
  if (auto* map = currentMap()) map->SetLastStage();
  if (auto* movement = mapMovement_.Get()) movement->SetFocusToCurrentMap(true);
}

void PvEUI::UpdateText() { ps::SetText(selectDiffText, ps::Translated(ps::NameOf(selectedDiff_))); }

// The difficulty goes first, because each map searches the group of selectedDiff_ for the level
// number.
void PvEUI::SetFocusedStage(int32_t level, Difficulty difficulty) {
  SelectDifficulty(difficulty);
  for (auto& map : mapLevels) map.SetFocusedStage(level);
}

// Tells whether the screen has a map of this type, not whether it can be opened now; for the raid,
// OpenMap makes that check.
bool PvEUI::IsAvailable(PvEMapType mapType) const {
  return std::any_of(mapLevels.begin(), mapLevels.end(), [mapType](const PvEMapLevels& map) { return map.mapType == mapType; });
}

bool PvEUI::IsOpen() const { return content.Get() && content.Get()->activeSelf(); }

// Returns true when a map of the type was found and made current. On false, currentMap_ is
// unchanged.
bool PvEUI::OpenMap(PvEMapType mapType) {
  // Without a running raid the raid map is not opened at all: the map on show stays.
  if (mapType == PvEMapType::RaidBoss) {
    const auto* raid = RaidGameAvailabilityCheck::instance();
    if (!raid || !raid->isAvailable()) {
      InitializeDifficulty();
      return false;
    }
  }
  bool matched = false;
  for (std::size_t i = 0; i < mapLevels.size(); ++i) {
    const bool shown = mapLevels[i].mapType == mapType;
    if (auto* map = mapLevels[i].map.Get()) map->gameObject()->SetActive(shown);
    // If several maps share the type, all are shown, but the first becomes the current one.
    if (shown && !matched) {
      currentMap_ = static_cast<int32_t>(i);
      matched = true;
    }
  }
  bool result = false;
  bool readyInteractable = true;
  if (matched) {
    if (mapType == PvEMapType::RaidBoss) {
      // Until the player data is there the level counts as 0, which keeps the ready button
      // disabled for any positive minimum level.
      const uint32_t level = ps::PlayerDataReady() ? PlayerDataManager::GetLevelingData().level : 0;
      readyInteractable = level >= minLevelToPLayRaid;
      result = true;
      SelectDifficulty(Difficulty::EASY);
    } else {
      result = true;
    }
    if (auto* ready = uiReadyButton.Get()) ready->interactable = readyInteractable;
    ps::Show(selectDiffButton.Get(), mapType == PvEMapType::Normal);
    for (const auto& effect : uiReadyButtonEffects) ps::Show(effect, readyInteractable);
  }
  // Placed after currentMap_ is set, because a first run selects a stage on the current map. Once
  // it has succeeded, this call does nothing.
  InitializeDifficulty();
  return result;
}

// The helper needs its namespace prefix here, since a plain Show would find this method. The map
// image is set up after the content is active.
void PvEUI::Show(bool isShow) {
  ps::Show(content, isShow);
  PanelActiveReposene(isShow);
  if (auto* window = PvEMemberUI::instance()) window->OnPvEUIOpen(isShow);
  if (auto* image = renderTextureConsumer.Get(); image && isShow) {
    image->Setup(camera.Get());
    image->UpdateSize();
  }
}

void PvEUI::OpenPanel() {
  Show(true);
  // Reset on opening, so ClosePanel shows the mission hints unless matching has begun in the
  // meantime.
  isMatching_ = false;
  UpdateStaminaBar();
  UpdateText();
  if (CooperativeHubServices::PveTutorialInProgress())
    CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState::PvEReady);
}

void PvEUI::ClosePanel() {
  if (CooperativeHubServices::PveTutorialInProgress()) {
    auto* manager = MainMenuPanelManager::instance();
    auto* member = manager ? manager->pveMemberPanel.Get() : nullptr;
    // Read before Show(false), which informs the matching-room window and may change it. If that
    // window is visible the tutorial carries on there, so its state is left alone.
    const bool memberShown = member && member->gameObject()->activeInHierarchy();
    if (!memberShown) {
      CooperativeHubServices::SetTutorialInteraction(CooperativeTutorialState::DisableTheBlocker, false);
      CooperativeHubServices::SetTalkToMaria(false);
    }
  }
  Show(false);
  if (!isMatching_)
    if (auto* hints = HintMissionManager::instance()) hints->ShowHint();
}

void PvEUI::OnPvEMemberOpen(bool isOpen) {
  ps::Show(pveMemberBg, isOpen);
  // PvEMemberDisabledObject listens to this and hides or shows its objects.
  onPveMemberOpened.Invoke(isOpen);
}

void PvEUI::OnPvERoomOpen(bool isOpen) {
  ps::Show(uiBackButton.Get(), !isOpen);
  if (auto* ready = uiReadyButton.Get()) ready->interactable = !isOpen;
}

// Null when there is no map, no selected button or no level behind the button; callers check the
// result for all three cases.
const GameLevel* PvEUI::selectedGameLevel() {
  auto* map = currentMap();
  auto* button = map ? map->selectedMap() : nullptr;
  return button ? button->GameLevel_() : nullptr;
}

void PvEUI::ShowDetailPanel(bool isEnable) {
  // Hiding leaves the old contents in place; they are rewritten each time the panel is shown.
  ps::Show(uiMission, isEnable);
  if (isEnable) SetMissionDescription();
}

void PvEUI::SetMissionDescription() {
  const GameLevel* level = selectedGameLevel();
  if (!level) return;
  if (auto* icon = uiMapIcon.Get()) icon->sprite = level->icon.assetName;
  // A raid's levelNameInUI is itself a translation term; a normal stage's name is appended as it
  // stands to the translated word for stage.
  if (level->isRaid) ps::SetText(uiChapterText, ps::Translated(level->levelNameInUI));
  else ps::SetText(uiChapterText, ps::Translated("STAGE") + " " + level->levelNameInUI);
  ps::SetText(uiMissionName, ps::Translated(level->displayName));
  UpdateStaminaBar();
  UpdateRewardInfo();
  UpdateDifficultyEvaluationInfo();
}

// Also the callback for rest data updates, so it can run at any time while the screen exists. It
// returns quietly without a stage or data, and the catch keeps a failure from reaching the code
// that raised the update.
void PvEUI::UpdateStaminaBar() {
  try {
    const GameLevel* level = selectedGameLevel();
    if (!level || !ps::PlayerDataReady()) return;
    const uint32_t playerLevel = PlayerDataManager::GetLevelingData().level;
    const int32_t stamina = PlayerDataManager::GetRestData().stamina;
    const int32_t usage = level->GetBaseStaminaUsage(playerLevel);
    const RestSettings* rest = RestSettings::instance();
    const int32_t most = rest ? rest->maxOfflineStamina : 0;
    // Protects the divisions below. Missing rest settings give 0 and end here as well, so the
    // problem is logged and the bars keep their last state.
    if (most <= 0) throw std::runtime_error("the most stamina is not positive");
    const auto percent = static_cast<int32_t>(static_cast<float>(stamina) * 100.0f / static_cast<float>(most));
    // The bars can show at most two full ranges, and stamina after the mission does not drop below
    // zero.
    const int32_t after = std::clamp(stamina - usage, 0, 2 * most);
    ps::Show(bar200after.Get(), percent > 100);
    ps::Show(bar200current.Get(), percent > 100);
    ps::Show(bar100current.Get(), percent <= 100);
    ps::Show(barZero, stamina < 1);
    const float y = bar200after.Get() ? bar200after.Get()->anchoredPosition.y : 0;
    const float width = defaultBarPos_;
    const float m = static_cast<float>(most);
    if (after > most) {
      // A bar slides left by the part that is missing. With a maximum of 100, stamina 150 and
      // usage 10, after is 140: the after bar sits at -0.6 of the width and the current bar at
      // -0.5.
      ps::MoveX(bar200after.Get(), -((2 * m - static_cast<float>(after)) / m * width), y);
      ps::MoveX(bar200current.Get(), -((2 * m - static_cast<float>(stamina)) / m * width), y);
    } else {
      // The same with a single range: stamina 60 and usage 10 out of 100 put the after bar at -0.5
      // of the width and the current bar at -0.4.
      ps::MoveX(bar100after.Get(), -((m - static_cast<float>(after)) / m * width), y);
      ps::MoveX(bar100current.Get(), -((m - static_cast<float>(stamina)) / m * width), y);
    }
    ps::SetText(staminaCount, std::to_string(percent) + "%");
    const ps::Gains gains = ps::GainsOf(*level, playerLevel, usage, stamina);
    // A stage without a base reward has no ratio: its bonus shows as none.
    std::optional<float> coinRatio, expRatio;
    if (level->rewards.currencyReward.CoinReward > 0)
      coinRatio = static_cast<float>(gains.currencies.CoinReward) / static_cast<float>(level->rewards.currencyReward.CoinReward);
    // The base reward is the divisor, so it must be above zero. The VIP factor is multiplied in
    // here because GainsOf leaves experience unscaled, whereas the coins above already contain it.
    if (level->rewards.expReward > 0)
      expRatio = gains.experienceFactor * static_cast<float>(gains.experience) / static_cast<float>(level->rewards.expReward);
    ps::SetText(coinBonus, ps::Percent(coinRatio));
    ps::SetText(expBonus, ps::Percent(expRatio));
    // The highlight needs a ratio above 1, so a plain base reward and a missing ratio both get the
    // empty colour.
    const engine::Color expColor = expRatio.value_or(0) > 1 ? notEmptyColor : emptyColor;
    const engine::Color coinColor = coinRatio.value_or(0) > 1 ? notEmptyColor : emptyColor;
    if (auto* t = expBonus.Get()) t->color = expColor;
    if (auto* a = arrow2.Get()) a->color = expColor;
    if (auto* t = coinBonus.Get()) t->color = coinColor;
    if (auto* a = arrow1.Get()) a->color = coinColor;
    const float rc = coinRatio.value_or(0);
    // Three separate tests, not a chain. Without enough stamina, the middle background stands for
    // a coin bonus that still applies. A stage without a coin reward counts as ratio 0 and shows
    // the last one.
    ps::Show(fullBarBg, stamina >= usage);
    ps::Show(withoutLootboxBarBg, stamina < usage && rc > 1);
    ps::Show(emptyBarBg, rc <= 1);
    auto* map = currentMap();
    // The list can be empty or its first entry can point to nothing; both are ruled out here
    // because the name is read from that entry below.
    const bool hasTrigger = !level->triggeringStages.empty() && level->triggeringStages.front().get();
    if (auto* req = reqLevelRaidBoss.Get()) {
      if (auto* parent = req->transform()->parent())
        parent->gameObject()->SetActive(map && map->mapType == PvEMapType::RaidBoss && hasTrigger);
      if (hasTrigger)
        req->text = FormatComposite(ps::Translated("Stage completed"), {level->triggeringStages.front().get()->itemName()});
    }
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("PvEUI: the stamina bar failed: ") + error.what());
  }
}

void PvEUI::UpdateRewardInfo() {
  const GameLevel* level = selectedGameLevel();
  if (!level || !ps::PlayerDataReady()) return;
  const uint32_t playerLevel = PlayerDataManager::GetLevelingData().level;
  UpdateRewardInfo(playerLevel, level->GetBaseStaminaUsage(playerLevel), PlayerDataManager::GetRestData().stamina);
}

// Takes the player's figures as arguments, so the rewards can be computed for values other than
// the stored ones. The stage still comes from the current selection.
void PvEUI::UpdateRewardInfo(uint32_t playerLevel, int32_t staminaUsage, int32_t currentStamina) {
  const GameLevel* level = selectedGameLevel();
  if (!level) return;
  const ps::Gains gains = ps::GainsOf(*level, playerLevel, staminaUsage, currentStamina);
  // Rounded down after the factor: 75 with a factor of 1.5 is 112.5 and shows as 112.
  const auto experience = static_cast<uint32_t>(std::floor(gains.experienceFactor * static_cast<float>(gains.experience)));
  std::vector<std::pair<GameLevelRewardType, uint32_t>> rows;
  // The order of this list is the order of the rows on screen. Zero amounts get no row.
  for (auto [type, amount] : {std::pair{GameLevelRewardType::Exp, experience},
                              std::pair{GameLevelRewardType::ArenaTicket, gains.currencies.ArenaTicketReward},
                              std::pair{GameLevelRewardType::Copper, gains.currencies.CopperReward},
                              std::pair{GameLevelRewardType::Steel, gains.currencies.SteelReward},
                              std::pair{GameLevelRewardType::SilverCoin, gains.currencies.CoinReward},
                              std::pair{GameLevelRewardType::GoldCoin, gains.currencies.DiamondReward},
                              std::pair{GameLevelRewardType::Medal, gains.currencies.MedalReward}})
    if (amount > 0) rows.emplace_back(type, amount);
  // Covers both directions: with five rewards and three cached rows two are created, with three
  // rewards and five cached rows the last two are hidden.
  const std::size_t count = std::max(rows.size(), cachedRewards_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= cachedRewards_.size()) {
      auto* source = rewardTemplate.Get();
      auto* copy = source ? engine::Object::Instantiate(source, rewardContentParent.Get(), false) : nullptr;
      auto* row = copy ? copy->GetComponent<PvERewardComponent>() : nullptr;
      // Without a usable template no further row can be made, and going on would index past the
      // end of cachedRewards_. Rows already handled keep their contents.
      if (!row) return;
      copy->transform()->SetLocalScale({1, 1, 1});
      copy->SetActive(true);
      cachedRewards_.push_back(row);
    }
    if (i < rows.size()) cachedRewards_[i]->Setup(rows[i].first, rows[i].second);
    // Filled first, then shown, so a reused row does not appear with its former reward. Surplus
    // rows are hidden and kept for the next stage.
    cachedRewards_[i]->gameObject()->SetActive(i < rows.size());
  }
}

void PvEUI::UpdateDifficultyEvaluationInfo() {
  const GameLevel* level = selectedGameLevel();
  if (!level) return;
  int32_t weapon = 0, defence = 0;
  const auto& levels = CooperativeHubServices::Get().localPveLevels;
  // The service may be unset, so it is tested before the call, and it may also report that it has
  // no levels. In either case both images fall back to the middle rating.
  const bool known = levels && levels(weapon, defence);
  // Rounds the scaled value up, and the callers negate afterwards, so both limits widen equally: a
  // factor of 1.5 and a value of 5 give 8 and -8, while rounding -7.5 directly would give -7.
  const auto bound = [this](int32_t value) { return static_cast<int32_t>(std::ceil(suitableLevelFactor * static_cast<float>(value))); };
  if (auto* image = attackEvaluationImage.Get()) {
    if (!known) image->sprite = enoughSprite;
    else SetDifficultyEvaluation(image, weapon - level->trashPveLevel, -bound(level->maxDamageDisadvantageLevel),
                                 bound(level->maxDamageAdvantageLevel));
  }
  if (auto* image = defenseEvaluationImage.Get()) {
    if (!known) image->sprite = enoughSprite;
    else SetDifficultyEvaluation(image, defence - level->trashPveLevel, -bound(level->maxDefenceDisadvantageLevel),
                                 bound(level->maxDefenceAdvantageLevel));
  }
  ps::SetText(infectedStrengthValueText, std::to_string(level->trashPveLevel));
}

void PvEUI::SetDifficultyEvaluation(engine::Image* target, int32_t levelDiff, int32_t disadvantageLevel,
                                    int32_t advantageLevel) const {
  if (!target) return;
  // The upper limit is inclusive, the lower one belongs to the weakest rating. With limits of -8
  // and 8, a difference of 8 is more than enough, -7 is enough and -8 is less than enough. If both
  // limits are 0, equal levels rate as more than enough.
  if (levelDiff >= advantageLevel) target->sprite = moreThanEnoughSprite;
  else if (levelDiff > disadvantageLevel) target->sprite = enoughSprite;
  else target->sprite = lessThanEnoughSprite;
}

// ---- objects that make way for the matching-room window ----

void PvEMemberDisabledObject::Start() {
  auto* screen = PvEUI::instance();
  if (!screen) return;
  screen_ = engine::Ref<PvEUI>(screen);
  token_ = screen->onPveMemberOpened.Subscribe([this](bool isOpen) { OnPvEMemberOpened(isOpen); });
}

void PvEMemberDisabledObject::OnDestroy() {
  // The screen may be destroyed first; its Ref is then null and there is nothing left to
  // unsubscribe from.
  if (auto* screen = screen_.Get(); screen && token_) screen->onPveMemberOpened.Unsubscribe(token_);
  token_ = {};
}

void PvEMemberDisabledObject::OnPvEMemberOpened(bool isOpen) {
  // During any tutorial the objects keep their state, for closing as well as opening.
  if (CooperativeHubServices::AnyTutorialInProgress()) return;
  for (const auto& object : disabledObjectWhenOpened) ps::Show(object, !isOpen);
}

}  // namespace Korvane::UI

// These stand outside the namespace, so each type is given with its full name.
KORVANE_DEFINE_TYPE(Korvane::UI::PvEMemberDisabledObject)
KORVANE_DEFINE_TYPE(Korvane::UI::PvEMapButton)
KORVANE_DEFINE_TYPE(Korvane::UI::PvEMapMovementUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PvERewardComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::PvEUI)
