#pragma once
// The marks the HUD draws on the other units of a match, on the phone only: a unit's name
// label that fades in while the unit is observed (with a mark for unobserved allies), the
// floating damage numbers at a hit point, and the hit mark over the crosshair that each hit
// keeps for 0.8 s. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "character/player/unit_indication.h"
#include "character/player/unit_interfaces.h"
#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"
#include "foundation/range.h"
#include "foundation/singleton.h"
#include "match/check_point.h"
#include "ui/hud/indicators.h"

namespace Korvane {
class Health;
class PlayerClanData;
class Unit;
}  // namespace Korvane

namespace Korvane::UI {

class UnitIndicator final : public LocationIndicator {
  KORVANE_DECLARE_TYPE(UnitIndicator, LocationIndicator, "Korvane.UI.UnitIndicator")

 public:
  engine::Ref<engine::CanvasGroup> nameCanvasGroup;
  engine::Ref<engine::CanvasGroup> unobservedAlliedCanvasGroup;  // optional
  float fadeTime = 0.3f;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Image> iconImage;  // optional
  engine::Color neutralColor{1, 1, 1, 1};
  engine::Color alliedColor{0.3f, 0.7f, 1, 1};
  engine::Color enemyColor{1, 0.25f, 0.2f, 1};
  std::optional<Relationship> lastRelationship;

  Unit* unit() const { return unit_.Get(); }
  void SetupUnit(Unit* unit);
  // The badge of the rank, shown only when the settings centre has one for it.
  void SetupLadderRank(std::uint32_t ladderRank);
  // The clan the label names (none: no clan); the label draws no emblem of its own.
  void SetupClan(const PlayerClanData* clanData);
  const PlayerClanData* clanData() const { return clan_; }
  void SetNameCanvasAlpha(float alpha);
  void SetUnobservedAlliedCanvasAlpha(float alpha);

  static void DeclareFields(engine::Fields<UnitIndicator>& f) {
    f.Field("nameCanvasGroup", &UnitIndicator::nameCanvasGroup)
        .Field("unobservedAlliedCanvasGroup", &UnitIndicator::unobservedAlliedCanvasGroup)
        .Field("fadeTime", &UnitIndicator::fadeTime)
        .Field("nameText", &UnitIndicator::nameText)
        .Field("iconImage", &UnitIndicator::iconImage)
        .Field("neutralColor", &UnitIndicator::neutralColor)
        .Field("alliedColor", &UnitIndicator::alliedColor)
        .Field("enemyColor", &UnitIndicator::enemyColor);
  }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<Unit> unit_;
  const PlayerClanData* clan_ = nullptr;
};

// A flare played once when the health falls past its fraction.
struct HealthBarFlare {
  engine::Ref<engine::Animator> animation;
  std::string state = "Flare";
  float triggerPercentage = 0;
  static void DeclareFields(engine::Fields<HealthBarFlare>& f) {
    f.Field("animation", &HealthBarFlare::animation)
        .Field("state", &HealthBarFlare::state)
        .Field("triggerPercentage", &HealthBarFlare::triggerPercentage);
  }
};

// A unit's health bar, shown for a moment after this phone saw the unit hurt (never over the
// local player), with the first flare whose fraction the fall passed.
class HealthIndicator final : public LocationIndicator {
  KORVANE_DECLARE_TYPE(HealthIndicator, LocationIndicator, "Korvane.UI.HealthIndicator")

 public:
  engine::Ref<engine::CanvasGroup> healthCanvasGroup;
  float showDuration = 1;
  float fadeTime = 0.3f;
  engine::Ref<engine::Slider> healthSlider;
  std::vector<HealthBarFlare> flares;
  std::vector<engine::Ref<engine::GameObject>> flareObjects;
  float lastPecentage = -1;

  Unit* unit() const { return unit_.Get(); }
  Health* health() const;
  void Setup(Unit* unit);
  // The flare the last fall played (its index), if any.
  std::optional<std::size_t> lastFlare;

  static void DeclareFields(engine::Fields<HealthIndicator>& f) {
    f.Field("healthCanvasGroup", &HealthIndicator::healthCanvasGroup)
        .Field("showDuration", &HealthIndicator::showDuration)
        .Field("fadeTime", &HealthIndicator::fadeTime)
        .Field("healthSlider", &HealthIndicator::healthSlider)
        .Field("flares", &HealthIndicator::flares)
        .Field("flareObjects", &HealthIndicator::flareObjects);
  }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<Unit> unit_;
  engine::Ref<Health> health_;
};

// The HUD's side of the units' own indications (their labels and health bars, and the
// indicators computer-driven units ask for by identifier, such as the off-screen arrow): the
// templates it makes them from on its indicator canvas, for as long as this component lives.
class UnitIndicatorTemplates final : public engine::Behaviour, public IUnitIndicationMaker {
  KORVANE_DECLARE_TYPE(UnitIndicatorTemplates, engine::Behaviour, "Korvane.UI.UnitIndicatorTemplates")

 public:
  struct IdentifiedIndicator {
    std::string identifier;
    engine::Ref<Indicator> indicator;
    static void DeclareFields(engine::Fields<IdentifiedIndicator>& f) {
      f.Field("identifier", &IdentifiedIndicator::identifier).Field("indicator", &IdentifiedIndicator::indicator);
    }
  };

  engine::Ref<UnitIndicator> unitIndicator;
  engine::Ref<HealthIndicator> healthIndicator;
  std::vector<IdentifiedIndicator> identifiedIndicators;

  engine::Component* MakeUnitLabel(Unit& unit, engine::Transform& tracked) override;
  void SetupLadderRank(engine::Component& label, std::uint32_t ladderRank) override;
  void SetupClan(engine::Component& label, const PlayerClanData* clanData) override;
  engine::Component* MakeHealthBar(Unit& unit, engine::Transform& tracked) override;
  void DestroyIndicator(engine::Component& indicator) override;

  static void DeclareFields(engine::Fields<UnitIndicatorTemplates>& f) {
    f.Field("unitIndicator", &UnitIndicatorTemplates::unitIndicator)
        .Field("healthIndicator", &UnitIndicatorTemplates::healthIndicator)
        .Field("identifiedIndicators", &UnitIndicatorTemplates::identifiedIndicators);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // What the computer-driven units hold of their indicators: handles of this maker.
  class UnitCanvas final : public ICheckPointIndicatorCanvas {
   public:
    explicit UnitCanvas(UnitIndicatorTemplates& owner) : owner_(owner) {}
    std::uint32_t InstantiateIndicator(const std::string& templateId, engine::Transform* target) override;
    void SetTrackedTarget(std::uint32_t indicator, engine::Transform* target) override;
    void DestroyIndicator(std::uint32_t indicator) override;

   private:
    UnitIndicatorTemplates& owner_;
    std::map<std::uint32_t, engine::Ref<Indicator>> made_;
    std::uint32_t lastHandle_ = 0;
    std::vector<std::string> toldUnknown_;
  };
  UnitCanvas unitCanvas_{*this};
};

class DigitIndicator final : public LocationIndicator, public ObjectPooling::IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(DigitIndicator, LocationIndicator, "Korvane.UI.DigitIndicator")

 public:
  engine::Ref<engine::RectTransform> digitTransform;
  engine::Ref<engine::CanvasGroup> digitCanvasGroup;
  engine::Ref<engine::Text> digitText;
  Range initialDeviation{10, 20};
  Range speed{40, 70};
  engine::AnimationCurve scaleCurve;  // empty: 1 throughout
  engine::AnimationCurve alphaCurve;  // empty: 1 throughout
  float lifeTime = 1;
  float startTime = 0;
  float scale = 1;
  engine::Vector3 velocity;

  void Setup(int digit, engine::Color color, float digitScale);
  void OnSpawned(ObjectPooling::SpawnPool* pool) override;
  void OnDespawned() override {}

  static void DeclareFields(engine::Fields<DigitIndicator>& f) {
    f.Field("digitTransform", &DigitIndicator::digitTransform)
        .Field("digitCanvasGroup", &DigitIndicator::digitCanvasGroup)
        .Field("digitText", &DigitIndicator::digitText)
        .Field("initialDeviation", &DigitIndicator::initialDeviation)
        .Field("speed", &DigitIndicator::speed)
        .Field("lifeTime", &DigitIndicator::lifeTime);
  }

 protected:
  void OnEnable() override;
  void LateUpdate() override;
};

class DigitIndicatorCanvas final : public Singleton<DigitIndicatorCanvas> {
  KORVANE_DECLARE_TYPE(DigitIndicatorCanvas, engine::Behaviour, "Korvane.UI.DigitIndicatorCanvas")

 public:
  engine::Ref<IndicatorCanvas> indicatorCanvas;
  engine::Ref<DigitIndicator> normalDigitIndicator;
  engine::Ref<DigitIndicator> criticalDigitIndicator;
  engine::Color normalDigitColor{1, 1, 1, 1};
  engine::Color criticalDigitColor{1, 0.8f, 0.1f, 1};
  float normalScale = 0.85f;
  float criticalScale = 1;

  // The number made, or null without a canvas or template.
  DigitIndicator* IndicateDamageDigit(engine::Vector3 worldPosition, int digit, bool isCritical);

  static void DeclareFields(engine::Fields<DigitIndicatorCanvas>& f) {
    f.Field("indicatorCanvas", &DigitIndicatorCanvas::indicatorCanvas)
        .Field("normalDigitIndicator", &DigitIndicatorCanvas::normalDigitIndicator)
        .Field("criticalDigitIndicator", &DigitIndicatorCanvas::criticalDigitIndicator)
        .Field("normalDigitColor", &DigitIndicatorCanvas::normalDigitColor)
        .Field("criticalDigitColor", &DigitIndicatorCanvas::criticalDigitColor)
        .Field("normalScale", &DigitIndicatorCanvas::normalScale)
        .Field("criticalScale", &DigitIndicatorCanvas::criticalScale);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane::UI

namespace Korvane {

class HitIndication final : public Singleton<HitIndication> {
  KORVANE_DECLARE_TYPE(HitIndication, engine::Behaviour, "Korvane.HitIndication")

 public:
  float referenceDPI = 300;
  engine::Ref<engine::Transform> hitIndicators;
  engine::Vector3 baseScale{1, 1, 1};
  float showDuration = 0.8f;
  float showTimer = 0;

  static void Show();
  void EnableHitIndicators(bool value);
  void SetScale(float scale);
  float scale() const { return 1; }  // a headless screen has no density of its own

  static void DeclareFields(engine::Fields<HitIndication>& f) {
    f.Field("referenceDPI", &HitIndication::referenceDPI)
        .Field("hitIndicators", &HitIndication::hitIndicators)
        .Field("showDuration", &HitIndication::showDuration);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void LateUpdate() override;
};

}  // namespace Korvane
