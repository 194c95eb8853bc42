#pragma once
// The zone-control mode's HUD: the marker over each capture zone filled by its weight in its
// owner's colour, the capture bar of the zone the local player stands in, the row of flags a
// team holds, and the mode's root that its rule switches on. All of them read the zones
// through the scene's ControlMotor and do nothing without one (another mode). Main thread only.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "character/player/player_motor.h"
#include "foundation/singleton.h"
#include "match/control.h"
#include "match/team_based_game_rule.h"
#include "ui/hud/indicators.h"

namespace Korvane::UI {

// The colour of a zone as the local player sees it: its owner's side only while the weight
// still leans that way, else neutral.
engine::Color ZoneTeamColor(const ControlMotor& motor, std::uint8_t zoneID, engine::Color neutral, engine::Color allied,
                            engine::Color enemy);

class ControlZoneIndicator final : public LocationIndicator {
  KORVANE_DECLARE_TYPE(ControlZoneIndicator, LocationIndicator, "Korvane.UI.ControlZoneIndicator")

 public:
  engine::Ref<engine::Image> zoneWeightFillImage;
  engine::Color neutralColor{1, 1, 1, 1};
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};
  bool fillClockwiselyForTeamA = true;
  std::uint8_t controlZoneID = 0;
  bool initialized = false;

  void Setup(std::uint8_t zoneID);

  static void DeclareFields(engine::Fields<ControlZoneIndicator>& f) {
    f.Field("zoneWeightFillImage", &ControlZoneIndicator::zoneWeightFillImage)
        .Field("neutralColor", &ControlZoneIndicator::neutralColor)
        .Field("alliedTeamColor", &ControlZoneIndicator::alliedTeamColor)
        .Field("enemyTeamColor", &ControlZoneIndicator::enemyTeamColor)
        .Field("fillClockwiselyForTeamA", &ControlZoneIndicator::fillClockwiselyForTeamA);
  }

 protected:
  void LateUpdate() override;
};

class ZoneWeightCanvas final : public Singleton<ZoneWeightCanvas> {
  KORVANE_DECLARE_TYPE(ZoneWeightCanvas, engine::Behaviour, "Korvane.UI.ZoneWeightCanvas")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Slider> zoneWeightSlider;
  engine::Ref<engine::Image> sliderImage;
  engine::Color neutralColor{1, 1, 1, 1};
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};

  bool showing() const { return showing_; }
  std::uint8_t zoneID() const { return zoneID_; }
  void Show(std::uint8_t zoneID);
  void Hide();
  engine::Color GetTargetColor(std::uint8_t zoneID) const;

  static void DeclareFields(engine::Fields<ZoneWeightCanvas>& f) {
    f.Field("content", &ZoneWeightCanvas::content)
        .Field("zoneWeightSlider", &ZoneWeightCanvas::zoneWeightSlider)
        .Field("sliderImage", &ZoneWeightCanvas::sliderImage)
        .Field("neutralColor", &ZoneWeightCanvas::neutralColor)
        .Field("alliedTeamColor", &ZoneWeightCanvas::alliedTeamColor)
        .Field("enemyTeamColor", &ZoneWeightCanvas::enemyTeamColor);
  }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  bool showing_ = false;
  std::uint8_t zoneID_ = 0;
};

// On the local player's soldier (the capture bar gives it one: the soldier's template is read
// by game servers too): the zones its body touches, in order of entry, and the capture bar of
// the first one its team has not fully captured.
class ControlZoneWeightIndicatorTrigger final : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(ControlZoneWeightIndicatorTrigger, engine::Behaviour, "Korvane.UI.ControlZoneWeightIndicatorTrigger")

 public:
  int controlZoneLayer = ~0;
  std::vector<engine::Ref<ControlZone>> controlZones;

  PlayerMotor* playerMotor() const { return playerMotor_.Get(); }
  void OnRespawn();
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

  static void DeclareFields(engine::Fields<ControlZoneWeightIndicatorTrigger>& f) {
    f.Field("controlZoneLayer", &ControlZoneWeightIndicatorTrigger::controlZoneLayer);
  }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Ref<PlayerMotor> playerMotor_;
};

class ControlUI final : public Singleton<ControlUI> {
  KORVANE_DECLARE_TYPE(ControlUI, engine::Behaviour, "Korvane.UI.ControlUI")

 public:
  engine::Ref<engine::GameObject> content;
  // The marker each capture zone gets once the mode's HUD shows (the zones, scene objects the
  // game server plays too, cannot name a HUD template).
  engine::Ref<ControlZoneIndicator> controlZoneIndicator;
  const std::vector<engine::Ref<ControlZoneIndicator>>& zoneIndicators() const { return zoneIndicators_; }
  void Enable(bool value);
  static void DeclareFields(engine::Fields<ControlUI>& f) {
    f.Field("content", &ControlUI::content).Field("controlZoneIndicator", &ControlUI::controlZoneIndicator);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<engine::Ref<ControlZoneIndicator>> zoneIndicators_;
};

}  // namespace Korvane::UI

namespace KorvaneUI {

class FlagsCounter final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FlagsCounter, engine::Behaviour, "KorvaneUI.FlagsCounter")

 public:
  std::uint8_t teamID = 0;
  engine::Ref<engine::Transform> flagParent;
  engine::Ref<engine::Image> flagPrefab;
  Korvane::TeamColors flagColors;
  int lastFlagsCount = 0;
  std::vector<engine::Ref<engine::Image>> flags;

  FlagsCounter() { flags.reserve(3); }
  void RefreshFlags(int flagsCount);

  static void DeclareFields(engine::Fields<FlagsCounter>& f) {
    f.Field("teamID", &FlagsCounter::teamID)
        .Field("flagParent", &FlagsCounter::flagParent)
        .Field("flagPrefab", &FlagsCounter::flagPrefab)
        .Field("flagColors", &FlagsCounter::flagColors);
  }

 protected:
  void Update() override;
};

}  // namespace KorvaneUI
