/*
 * Turns the zones' signed weights and owners into colours, fills and flags. On the local soldier,
 * trigger events keep a list of touched zones, and each physics step picks one from it and shows
 * or hides the capture bar, which then draws that zone's weight in its own LateUpdate. The mode's
 * switch reaches ControlUI through a hook in MatchFeeds, and the first switch-on that finds the
 * motor, canvas and template makes the zone markers. The flag counter works apart from these,
 * counting owned zones each frame.
 */
#include "ui/hud/zone_widgets.h"

#include <cmath>

#include "character/player/actor.h"
#include "character/player/player_controller.h"
#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "match/control.h"
#include "match/match_feeds.h"
#include "match/player_properties.h"
#include "ui/hud/hud_support.h"

namespace Korvane::UI {

namespace {

std::uint8_t LocalTeam() { return PlayerController::mine() ? PlayerProperties::mineTeamID() : 0; }

}  // namespace

engine::Color ZoneTeamColor(const ControlMotor& motor, std::uint8_t zoneID, engine::Color neutral, engine::Color allied,
                            engine::Color enemy) {
  const std::uint8_t owner = motor.GetZoneOwnerTeam(zoneID);
  const float weight = motor.GetZoneWeight(zoneID);
  // The sign of the weight names a side: below zero is team A, above zero team B. A zone owned by
  // A at -0.4 takes A's side's colour; pushed to +0.2 while A still owns it, it turns neutral, as
  // it does at exactly 0.
  const bool leansToOwner = (owner == TeamBasedGameRule::kTeamA && weight < 0) || (owner == TeamBasedGameRule::kTeamB && weight > 0);
  if (!leansToOwner) return neutral;
  return LocalTeam() == owner ? allied : enemy;
}

// ---- the zone's marker

void ControlZoneIndicator::Setup(std::uint8_t zoneID) {
  controlZoneID = zoneID;
  initialized = true;
}

void ControlZoneIndicator::LateUpdate() {
  // Runs ahead of the early return, so the base update also happens for a marker not set up yet.
  LocationIndicator::LateUpdate();
  const ControlMotor* motor = ControlMotor::instance();
  engine::Image* fill = zoneWeightFillImage.Get();
  if (!initialized || !motor || !fill) return;
  const float weight = motor->GetZoneWeight(controlZoneID);
  fill->color = ZoneTeamColor(*motor, controlZoneID, neutralColor, alliedTeamColor, enemyTeamColor);
  // The direction carries the sign and the amount only the size. With fillClockwiselyForTeamA set,
  // a weight of minus half kMaxWeight fills 0.5 clockwise, and plus half fills 0.5 the other way.
  fill->fillClockwise = fillClockwiselyForTeamA ? weight < 0 : weight > 0;
  fill->fillAmount = std::fabs(weight) / Control::kMaxWeight;
}

// ---- the capture bar

void ZoneWeightCanvas::Start() { Hide(); }

void ZoneWeightCanvas::Show(std::uint8_t id) {
  if (!ControlMotor::instance()) return;
  zoneID_ = id;
  showing_ = true;
  hud::SetShown(content.Get(), true);
}

void ZoneWeightCanvas::Hide() {
  showing_ = false;
  hud::SetShown(content.Get(), false);
}

engine::Color ZoneWeightCanvas::GetTargetColor(std::uint8_t id) const {
  const ControlMotor* motor = ControlMotor::instance();
  return motor ? ZoneTeamColor(*motor, id, neutralColor, alliedTeamColor, enemyTeamColor) : neutralColor;
}

// The trigger is added before the check on showing_, because the trigger is what calls Show:
// behind that check, a hidden bar would never get one. The GetComponent test keeps it to one per
// soldier, and a new local soldier gets its own.
void ZoneWeightCanvas::LateUpdate() {
  const ControlMotor* motor = ControlMotor::instance();
  // The local soldier's zones feed the bar; its template cannot carry the HUD's trigger.
  if (PlayerMotor* local = PlayerMotor::mine(); motor && local && !local->GetComponent<ControlZoneWeightIndicatorTrigger>())
    local->gameObject()->AddComponent<ControlZoneWeightIndicatorTrigger>();
  if (!motor || !showing_) return;
  if (auto* slider = zoneWeightSlider.Get()) slider->SetValue(std::fabs(motor->GetZoneWeight(zoneID_)) / Control::kMaxWeight);
  if (auto* image = sliderImage.Get()) image->color = GetTargetColor(zoneID_);
}

// ---- the local player's zones

void ControlZoneWeightIndicatorTrigger::Awake() { playerMotor_ = engine::Ref<PlayerMotor>(GetComponent<PlayerMotor>()); }

void ControlZoneWeightIndicatorTrigger::OnRespawn() {
  if (playerMotor_ && playerMotor_.Get() == PlayerMotor::mine()) controlZones.clear();
}

void ControlZoneWeightIndicatorTrigger::OnTriggerEnter(engine::Collider* other) {
  // The field is a bit mask of layers: a value of 4 lets in layer 2 only, and the default ~0 lets
  // in every layer.
  if (!other || (controlZoneLayer & (1 << other->gameObject()->layer())) == 0) return;
  if (auto* zone = other->GetComponent<ControlZone>()) controlZones.emplace_back(zone);
}

void ControlZoneWeightIndicatorTrigger::OnTriggerExit(engine::Collider* other) {
  auto* zone = other ? other->GetComponent<ControlZone>() : nullptr;
  if (!zone) return;
  std::erase_if(controlZones, [zone](const engine::Ref<ControlZone>& touched) { return touched.Get() == zone; });
}

void ControlZoneWeightIndicatorTrigger::FixedUpdate() {
  PlayerMotor* motor = playerMotor_.Get();
  // Another soldier's trigger must stop here, or its Hide below would close the local player's
  // bar.
  if (!motor || motor != PlayerMotor::mine()) return;
  const Actor* body = motor->actor();
  const engine::CharacterController* collider = body ? body->characterController() : nullptr;
  // A body that no longer collides cannot be relied on to report leaving a zone, so the list is
  // emptied here instead. This comes before the canvas check and so happens without a bar too.
  if (!body || (collider && !collider->enabled) || !body->detectCollisions()) controlZones.clear();
  ZoneWeightCanvas* canvas = ZoneWeightCanvas::instance();
  if (!canvas) return;
  const auto team = static_cast<std::uint8_t>(motor->GetTeamID());
  // With a fully captured zone first in the list and an open one second, the bar shows the second;
  // it hides when none is left.
  for (const auto& touched : controlZones) {
    const ControlZone* zone = touched.Get();
    if (zone && !zone->IsFullyCaptured(team)) {
      canvas->Show(zone->zoneID());
      return;
    }
  }
  canvas->Hide();
}

// ---- the mode's root

void ControlUI::Awake() {
  Singleton::Awake();
  // A second instance leaves the hook to the first.
  if (instance() != this) return;
  Enable(false);
  // Captures nothing and looks the instance up on each call, so the hook holds no pointer to a
  // destroyed component.
  MatchFeeds::Current().controlHud = [](bool value) {
    if (auto* ui = instance()) ui->Enable(value);
  };
}

void ControlUI::OnDestroy() {
  // Tested before the base OnDestroy, while instance() can still tell whether this is the live
  // one; a duplicate going away must not cut the live one's hook.
  if (!instance() || instance() == this) MatchFeeds::Current().controlHud = nullptr;
  Singleton::OnDestroy();
}

void ControlUI::Enable(bool value) {
  hud::SetShown(content.Get(), value);
  ControlMotor* motor = ControlMotor::instance();
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  // Markers are made once: a filled list stops a second set when the mode is switched on again. If
  // the motor or canvas is absent, the list stays empty and a later switch-on tries again.
  // Switching off keeps the list.
  if (!value || !motor || !canvas || !controlZoneIndicator || !zoneIndicators_.empty()) return;
  for (ControlZone* zone : motor->controlZones()) {
    ControlZoneIndicator* marker = canvas->InstantiateIndicator(controlZoneIndicator.Get(), zone->transform());
    if (!marker) continue;
    marker->Setup(zone->zoneID());
    zoneIndicators_.emplace_back(marker);
  }
}

}  // namespace Korvane::UI

namespace KorvaneUI {

void FlagsCounter::RefreshFlags(int flagsCount) {
  const auto n = static_cast<std::size_t>(std::max(flagsCount, 0));
  // Trims from index n, so going from 5 flags to 3 removes index 3 twice and the first three stay.
  // It needs no prefab or parent, unlike the growing below.
  while (flags.size() > n) {
    if (engine::Image* flag = flags[n].Get()) engine::Object::Destroy(flag->gameObject());
    flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const engine::Image* prefab = flagPrefab.Get();
  engine::Transform* parent = flagParent.Get();
  if (!prefab || !parent) return;
  while (flags.size() < n) {
    engine::GameObject* copy = engine::Object::Instantiate(prefab->gameObject(), parent);
    // A copy of an inactive template starts inactive as well, so it is switched on here.
    copy->SetActive(true);
    flags.emplace_back(copy->GetComponent<engine::Image>());
  }
}

void FlagsCounter::Update() {
  Korvane::ControlMotor* motor = Korvane::ControlMotor::instance();
  if (!motor || !motor->isSetup()) return;
  int n = 0;
  for (const Korvane::ControlZone* zone : motor->controlZones())
    if (zone && zone->GetZoneOwnerTeam() == teamID) ++n;
  // The remembered count starts at 0 and the row starts empty, so the two agree before the first
  // refresh.
  if (n != lastFlagsCount) {
    RefreshFlags(n);
    lastFlagsCount = n;
  }
  // Applied after the refresh, so flags just made are tinted in the same frame.
  const engine::Color tint = flagColors.GetTeamColor(teamID);
  for (const auto& flag : flags)
    if (engine::Image* image = flag.Get()) image->color = tint;
}

}  // namespace KorvaneUI

KORVANE_DEFINE_TYPE(Korvane::UI::ControlZoneIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::ZoneWeightCanvas)
KORVANE_DEFINE_TYPE(Korvane::UI::ControlUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ControlZoneWeightIndicatorTrigger)
KORVANE_DEFINE_TYPE(KorvaneUI::FlagsCounter)
