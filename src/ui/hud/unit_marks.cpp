/*
 * Drives the marks drawn over the world during a match: unit labels, health bars, flying damage
 * numbers and the brief hit mark. UnitIndicatorTemplates makes labels and bars from templates
 * through the shared IndicatorCanvas and binds each to its unit, and from then on the indicator
 * polls that unit every LateUpdate to fade itself. Damage numbers and hit marks are pushed
 * instead: DigitIndicatorCanvas and HitIndication install a hook in Awake, combat code calls
 * through it, and OnDestroy takes it out again. Each indicator's LateUpdate runs the
 * LocationIndicator one first, because the code after it relies on the placement being current.
 */
#include "ui/hud/unit_marks.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_unit.h"
#include "character/player/unit.h"
#include "combat/health.h"
#include "combat/player_shooting.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

namespace {

// The alpha is stored even when the object is switched off, so a fade that reads it back keeps
// advancing from values too faint to show. At 0.01 or below the object is inactive; a step of
// 0.004 a frame switches it on at the third frame, at 0.012.
void SetGroupAlpha(engine::CanvasGroup* group, float alpha) {
  if (!group) return;
  if (group->alpha() != alpha) group->SetAlpha(alpha);
  const bool shown = alpha > 0.01f;
  if (group->gameObject()->activeSelf() != shown) group->gameObject()->SetActive(shown);
}

// A curve left empty in the settings means a constant factor of 1, so the number keeps its full
// size or opacity.
float CurveOr1(const engine::AnimationCurve& curve, float t) { return curve.empty() ? 1.0f : curve.Evaluate(t); }

}  // namespace

// ---- unit labels

void UnitIndicator::Start() {
  SetGroupAlpha(nameCanvasGroup.Get(), 0);
  SetGroupAlpha(unobservedAlliedCanvasGroup.Get(), 0);
}

void UnitIndicator::SetupUnit(Unit* shown) {
  unit_ = engine::Ref<Unit>(shown);
  if (auto* label = nameText.Get()) label->text = shown ? shown->GetName() : std::string();
}

// An empty sprite name, from missing settings or a rank without a picture, hides the badge rather
// than drawing an empty image.
void UnitIndicator::SetupLadderRank(std::uint32_t ladderRank) {
  engine::Image* badge = iconImage.Get();
  if (!badge) return;
  const GameUISettingCenter* settings = GameUISettingCenter::instance();
  badge->sprite = settings ? settings->GetLadderRankSprite(static_cast<LadderRank>(ladderRank))
                           : std::string();
  const bool shown = !badge->sprite.empty();
  if (badge->gameObject()->activeSelf() != shown) badge->gameObject()->SetActive(shown);
}

void UnitIndicator::SetupClan(const PlayerClanData* clanData) { clan_ = clanData; }

void UnitIndicator::SetNameCanvasAlpha(float alpha) { SetGroupAlpha(nameCanvasGroup.Get(), alpha); }
void UnitIndicator::SetUnobservedAlliedCanvasAlpha(float alpha) { SetGroupAlpha(unobservedAlliedCanvasGroup.Get(), alpha); }

void UnitIndicator::LateUpdate() {
  LocationIndicator::LateUpdate();
  Unit* shown = unit_.Get();
  // These cases cut both groups to 0 at once without a fade. When the unit comes back into view
  // the name therefore fades in from nothing.
  if (isOffScreen || !isVisualContentEnabled() || !shown || shown->isLocalPlayer()) {
    SetNameCanvasAlpha(0);
    SetUnobservedAlliedCanvasAlpha(0);
    return;
  }
  const float target = !shown->IsDead() && shown->IsVisible() && shown->IsObserved() ? 1.0f : 0.0f;
  const Relationship relationship = shown->GetRelationship();
  const float current = nameCanvasGroup ? nameCanvasGroup->alpha() : 0.0f;
  // Share of the full fade covered this frame: with fadeTime 0.5 and a frame of 0.02 s the step is
  // 0.04, so 25 frames go from 0 to 1. A fadeTime of 0 or less gives a step of 1, an instant
  // switch that also avoids the division.
  const float step = fadeTime > 0 ? engine::Time::deltaTime() / fadeTime : 1.0f;
  const float alpha = engine::Mathf::MoveTowards(current, target, step);
  SetNameCanvasAlpha(alpha);
  // Cross-fade for allies: the mark gains what the name loses, so at a name alpha of 0.3 the mark
  // stands at 0.7. Other relationships get no mark.
  SetUnobservedAlliedCanvasAlpha(relationship == Relationship::Allied ? 1 - alpha : 0);
  // The text colour depends on the relationship alone, so it is written only when that changes.
  if (lastRelationship == relationship) return;
  if (auto* label = nameText.Get())
    label->color = relationship == Relationship::Neutral ? neutralColor
                   : relationship == Relationship::Enemy ? enemyColor
                                                          : alliedColor;
  if (auto* mark = unobservedAlliedCanvasGroup.Get())
    if (relationship != Relationship::Allied) mark->gameObject()->SetActive(false);
  lastRelationship = relationship;
}

// ---- the units' own indications

void UnitIndicatorTemplates::Awake() {
  SetUnitIndicationMaker(this);
  AIUnit::SetIndicatorCanvas(&unitCanvas_);
}

void UnitIndicatorTemplates::OnDestroy() {
  ClearUnitIndicationMaker(this);
  // unitCanvas_ is a member and dies with this object, so the pointer must not stay behind in
  // AIUnit. The comparison leaves alone a canvas that another instance has registered since.
  if (AIUnit::indicatorCanvas() == &unitCanvas_) AIUnit::SetIndicatorCanvas(nullptr);
}

// Returns a handle for the other two calls, or 0 when nothing was made. Handles count upwards and
// are not given out again after a destroy, so an old one does not reach a newer indicator.
std::uint32_t UnitIndicatorTemplates::UnitCanvas::InstantiateIndicator(const std::string& templateId,
                                                                       engine::Transform* target) {
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  if (!canvas || !target) return 0;
  const auto named = std::find_if(owner_.identifiedIndicators.begin(), owner_.identifiedIndicators.end(),
                                  [&](const IdentifiedIndicator& entry) { return entry.identifier == templateId; });
  if (named == owner_.identifiedIndicators.end() || !named->indicator) {
    // A content fault, told once per identifier rather than once per unit.
    if (std::find(toldUnknown_.begin(), toldUnknown_.end(), templateId) == toldUnknown_.end()) {
      toldUnknown_.push_back(templateId);
      engine::Debug::LogWarning("UnitIndicatorTemplates: no indicator \"" + templateId + "\"");
    }
    return 0;
  }
  Indicator* made = canvas->InstantiateIndicator(named->indicator.Get(), target);
  if (!made) return 0;
  made_[++lastHandle_] = engine::Ref<Indicator>(made);
  return lastHandle_;
}

void UnitIndicatorTemplates::UnitCanvas::SetTrackedTarget(std::uint32_t indicator, engine::Transform* target) {
  const auto found = made_.find(indicator);
  // The entry can outlive its indicator, hence the test of the reference as well as of the handle.
  if (found != made_.end() && found->second) found->second->SetTrackedTarget(target);
}

void UnitIndicatorTemplates::UnitCanvas::DestroyIndicator(std::uint32_t indicator) {
  const auto found = made_.find(indicator);
  if (found == made_.end()) return;
  // Taken out before the erase, which invalidates the iterator. An unknown or already destroyed
  // handle has returned above, so destroying twice does nothing.
  Indicator* made = found->second.Get();
  made_.erase(found);
  if (made) owner_.DestroyIndicator(*made);
}

engine::Component* UnitIndicatorTemplates::MakeUnitLabel(Unit& shown, engine::Transform& tracked) {
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  if (!canvas || !unitIndicator) return nullptr;
  UnitIndicator* label = canvas->InstantiateIndicator(unitIndicator.Get(), &tracked);
  // Binding follows creation directly; a label without a unit keeps itself hidden in LateUpdate.
  if (label) label->SetupUnit(&shown);
  return label;
}

void UnitIndicatorTemplates::SetupLadderRank(engine::Component& label, std::uint32_t ladderRank) {
  if (auto* unitLabel = dynamic_cast<UnitIndicator*>(&label)) unitLabel->SetupLadderRank(ladderRank);
}

void UnitIndicatorTemplates::SetupClan(engine::Component& label, const PlayerClanData* clanData) {
  if (auto* unitLabel = dynamic_cast<UnitIndicator*>(&label)) unitLabel->SetupClan(clanData);
}

engine::Component* UnitIndicatorTemplates::MakeHealthBar(Unit& shown, engine::Transform& tracked) {
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  if (!canvas || !healthIndicator) return nullptr;
  HealthIndicator* bar = canvas->InstantiateIndicator(healthIndicator.Get(), &tracked);
  if (bar) bar->Setup(&shown);
  return bar;
}

void UnitIndicatorTemplates::DestroyIndicator(engine::Component& indicator) {
  auto* made = dynamic_cast<Indicator*>(&indicator);
  if (!made) return;
  // The canvas gives back only what it places; one hidden with the canvas's area (no camera
  // yet) has left its list and goes here.
  IndicatorCanvas* canvas = IndicatorCanvas::instance();
  const bool placed = canvas && std::any_of(canvas->indicators().begin(), canvas->indicators().end(),
                                            [made](const engine::Ref<Indicator>& known) { return known.Get() == made; });
  if (placed)
    canvas->DestroyIndicator(made);
  else
    engine::Object::Destroy(made->gameObject());
}

// ---- health bars

void HealthIndicator::Setup(Unit* shown) {
  // A null unit leaves the earlier binding in place.
  if (!shown) return;
  unit_ = engine::Ref<Unit>(shown);
  health_ = engine::Ref<Health>(shown->GetHealthComp());
  // Lies outside the range of real health shares, so the next visible update always sets the
  // slider. It also plays no flare then, since -1 is not above a trigger of 0 or more.
  lastPecentage = -1;
}

Health* HealthIndicator::health() const { return health_.Get(); }

void HealthIndicator::Start() {
  if (auto* group = healthCanvasGroup.Get()) group->SetAlpha(0);
}

void HealthIndicator::LateUpdate() {
  LocationIndicator::LateUpdate();
  Unit* shown = unit_.Get();
  engine::CanvasGroup* group = healthCanvasGroup.Get();
  const bool hidden = isOffScreen || !visualContent || !visualContent->activeInHierarchy() || !shown ||
                      (shown->isLocalPlayer() && shown->IsPlayer());
  // While hidden, lastPecentage is left as it was. On return the health is compared with the last
  // share shown, so a loss taken out of sight counts as one drop.
  if (hidden) {
    if (group && group->alpha() != 0) group->SetAlpha(0);
    for (auto& flare : flareObjects)
      if (auto* go = flare.Get(); go && go->activeSelf()) go->SetActive(false);
    return;
  }
  Health* hp = health_.Get();
  // The bar shows only for showDuration seconds after the unit's last damage, then fades out
  // through the target below.
  const bool recent = hp && engine::Time::time() - hp->localLastDamagedTime() < showDuration;
  const float target = recent && !shown->IsDead() && shown->IsVisible() && shown->IsObserved() ? 1.0f : 0.0f;
  if (group) {
    const float step = fadeTime > 0 ? engine::Time::deltaTime() / fadeTime : 1.0f;
    const float alpha = engine::Mathf::MoveTowards(group->alpha(), target, step);
    if (alpha != group->alpha()) group->SetAlpha(alpha);
  }
  // Guards the division; with no health component or a maximum of 0 the slider keeps its last
  // value.
  if (!hp || hp->GetMaxHealth() == 0) return;
  const float p = static_cast<float>(hp->health()) / static_cast<float>(hp->GetMaxHealth());
  if (p == lastPecentage) return;
  if (auto* slider = healthSlider.Get()) slider->SetValue(p);
  for (std::size_t i = 0; i < flares.size(); ++i) {
    // Fires when the share falls from above a trigger to it or below. Only the first match in list
    // order plays: with triggers 0.5 and 0.25, a fall from 0.6 to 0.2 plays just the 0.5 one.
    // Landing on 0.5 exactly fires, and going on to 0.4 does not fire it again. Healing fires
    // nothing.
    if (lastPecentage > flares[i].triggerPercentage && flares[i].triggerPercentage >= p) {
      if (auto* animator = flares[i].animation.Get()) animator->Play(flares[i].state, -1, 0);
      lastFlare = i;
      break;
    }
  }
  lastPecentage = p;
}

// ---- damage numbers

void DigitIndicator::Setup(int digit, engine::Color color, float digitScale) {
  scale = digitScale;
  if (auto* label = digitText.Get()) {
    label->text = UIUtility::GetCachedDigitString(digit);
    label->color = color;
  }
}

void DigitIndicator::OnEnable() {
  LocationIndicator::OnEnable();
  // Enabling and spawning from a pool share one reset. Running it twice is harmless, as the second
  // pass simply draws a new direction and restarts the clock.
  OnSpawned(nullptr);
}

void DigitIndicator::OnSpawned(ObjectPooling::SpawnPool*) {
  if (auto* group = digitCanvasGroup.Get()) group->SetAlpha(1);
  startTime = engine::Time::time();
  engine::Vector2 dir = engine::Random::insideUnitCircle();
  // A zero vector has no direction to normalise, so the number goes straight up instead.
  if (dir.sqrMagnitude() <= 0) dir = {0, 1};
  dir = dir.normalized();
  // Velocity and starting offset use the same direction, so the number flies away from the hit
  // point. With direction (0, 1), offset 20 and speed 50 it starts at height 20 and is near 45
  // after half a second.
  velocity = engine::Vector3(dir.x, dir.y, 0) * speed.GetRandom();
  if (auto* number = digitTransform.Get())
    number->transform()->SetLocalPosition(engine::Vector3(dir.x, dir.y, 0) * initialDeviation.GetRandom());
}

void DigitIndicator::LateUpdate() {
  LocationIndicator::LateUpdate();
  // Seconds since the spawn, not a share of lifeTime, so both curves must be drawn on a time axis
  // in seconds.
  const float t = engine::Time::time() - startTime;
  if (auto* number = digitTransform.Get()) {
    engine::Transform* tr = number->transform();
    tr->SetLocalPosition(tr->localPosition() + velocity * engine::Time::deltaTime());
    const float s = scale * CurveOr1(scaleCurve, t);
    tr->SetLocalScale({s, s, s});
  }
  if (auto* group = digitCanvasGroup.Get()) group->SetAlpha(CurveOr1(alphaCurve, t));
  // Kept last, because the canvas takes this indicator back here and nothing may touch it
  // afterwards.
  if (t > lifeTime)
    if (auto* canvas = IndicatorCanvas::instance()) canvas->DestroyIndicator(this);
}

namespace {

struct DigitSink final : IDamageDigitIndicator {
  void IndicateDamageDigit(engine::Vector3 point, int damage, bool isCritical) override {
    // Looks the canvas up on each call, so a number reported while none exists is dropped.
    if (auto* canvas = DigitIndicatorCanvas::instance()) canvas->IndicateDamageDigit(point, damage, isCritical);
  }
};

DigitSink& Sink() {
  static DigitSink sink;  // stateless: it forwards to the world's own canvas
  return sink;
}

}  // namespace

void DigitIndicatorCanvas::Awake() {
  Singleton::Awake();
  // A duplicate that did not become the instance stops here and leaves the hook to the real one;
  // OnDestroy makes the same test before removing it.
  if (instance() != this) return;
  if (!indicatorCanvas) indicatorCanvas = engine::Ref<IndicatorCanvas>(IndicatorCanvas::instance());
  SetDamageDigitIndicator(&Sink());
}

void DigitIndicatorCanvas::OnDestroy() {
  if (instance() == this) SetDamageDigitIndicator(nullptr);
  Singleton::OnDestroy();
}

// Returns null without a canvas or a template for this kind of hit. The number removes itself
// after its lifeTime, so callers should not hold on to the result.
DigitIndicator* DigitIndicatorCanvas::IndicateDamageDigit(engine::Vector3 worldPosition, int digit, bool isCritical) {
  IndicatorCanvas* canvas = indicatorCanvas.Get();
  if (!canvas) canvas = IndicatorCanvas::instance();
  const DigitIndicator* prefab = isCritical ? criticalDigitIndicator.Get() : normalDigitIndicator.Get();
  if (!canvas || !prefab) return nullptr;
  DigitIndicator* made = canvas->InstantiateIndicator(prefab, worldPosition);
  if (made)
    made->Setup(digit, isCritical ? criticalDigitColor : normalDigitColor, isCritical ? criticalScale : normalScale);
  return made;
}

}  // namespace Korvane::UI

namespace Korvane {

void HitIndication::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  // The lambda captures nothing and Show finds the instance itself, so the hook holds no pointer
  // to this object.
  SetHitMark([] { HitIndication::Show(); });
}

void HitIndication::OnDestroy() {
  if (instance() == this) SetHitMark(nullptr);
  Singleton::OnDestroy();
}

void HitIndication::Start() { EnableHitIndicators(false); }

void HitIndication::EnableHitIndicators(bool value) {
  // showTimer is the moment to hide, not a countdown. With showDuration 0.3, a hit at 10.0 shows
  // the marks until 10.3, and another at 10.2 extends that to 10.5.
  if (value) showTimer = engine::Time::time() + showDuration;
  if (auto* marks = hitIndicators.Get(); marks && marks->gameObject()->activeSelf() != value)
    marks->gameObject()->SetActive(value);
}

void HitIndication::LateUpdate() {
  if (engine::Time::time() > showTimer) EnableHitIndicators(false);
}

void HitIndication::Show() {
  if (auto* self = instance()) self->EnableHitIndicators(true);
}

void HitIndication::SetScale(float value) {
  engine::Transform* marks = hitIndicators.Get();
  // Scales from baseScale rather than the current scale, so repeated calls do not add up: calling
  // with 2 twice still gives double size.
  const engine::Vector3 scaled = baseScale * value;
  if (marks && !(marks->localScale() == scaled)) marks->SetLocalScale(scaled);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::UI::UnitIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::HealthIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::UnitIndicatorTemplates)
KORVANE_DEFINE_TYPE(Korvane::UI::DigitIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::DigitIndicatorCanvas)
KORVANE_DEFINE_TYPE(Korvane::HitIndication)
