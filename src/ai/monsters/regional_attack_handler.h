#pragma once
// Regional attacks: a boss's big blows hit whole named arena regions rather than single
// targets. An impact damages every unit standing in its regions at the blow, each unit once
// however many of the regions it stands in; a spray throws projectiles that land on the
// units of randomly chosen regions, or on random spots of an empty region's floor.
// RegionalAttackSMB, on the boss's attack states, strikes once per entry into its state when
// the state's normalised time crosses its trigger time, and shakes the local player's camera
// by the distance to the struck regions (full up to 10 m, none from 30 m by default).
// Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/ai_damage_dealing_handler.h"
#include "content/items/weapons.h"  // ShakeOptions
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"

namespace Korvane {

class Unit;
class ArenaRegion;

struct RegionalAttackInfo {
  std::string identifier;
  float damageMultiplier = 1;
  bool neglectDamageReceiverTeamID = false;
  std::vector<std::string> arenaRegions;

  static void DeclareFields(engine::Fields<RegionalAttackInfo>& f) {
    f.Field("identifier", &RegionalAttackInfo::identifier)
        .Field("damageMultiplier", &RegionalAttackInfo::damageMultiplier)
        .Field("neglectDamageReceiverTeamID", &RegionalAttackInfo::neglectDamageReceiverTeamID)
        .Field("arenaRegions", &RegionalAttackInfo::arenaRegions);
  }
};

struct RegionalSprayAttackInfo {
  std::string identifier;
  float damage = 0;
  bool neglectDamageReceiverTeamID = false;
  std::vector<std::string> arenaRegions;
  int floorLayer = 0;
  bool fixThrowingAngle = false;
  int numberOfSprays = 4;
  float throwingVelocity = 10;
  float throwingGravity = -10;
  float defaultThrowingAngle = 20;
  engine::Ref<engine::Transform> throwingStartPoint;
  std::string projectile;  // the projectile's template identifier

  static void DeclareFields(engine::Fields<RegionalSprayAttackInfo>& f) {
    using T = RegionalSprayAttackInfo;
    f.Field("identifier", &T::identifier)
        .Field("damage", &T::damage)
        .Field("neglectDamageReceiverTeamID", &T::neglectDamageReceiverTeamID)
        .Field("arenaRegions", &T::arenaRegions)
        .Field("floorLayer", &T::floorLayer)
        .Field("fixThrowingAngle", &T::fixThrowingAngle)
        .Field("numberOfSprays", &T::numberOfSprays)
        .Field("throwingVelocity", &T::throwingVelocity)
        .Field("throwingGravity", &T::throwingGravity)
        .Field("defaultThrowingAngle", &T::defaultThrowingAngle)
        .Field("throwingStartPoint", &T::throwingStartPoint)
        .Field("projectile", &T::projectile);
  }
};

// One projectile of a spray: where it lands, and how it is thrown there.
struct SprayLanding {
  std::string region;
  engine::Vector3 point{};
  Unit* unit = nullptr;  // the unit aimed at, none for a spot of an empty region
  float speed = 0;
  float angle = 0;
};

class RegionalAttackHandler : public engine::Behaviour, public IRegionalAttackPricing {
  KORVANE_DECLARE_TYPE(RegionalAttackHandler, engine::Behaviour, "Korvane.RegionalAttackHandler")

 public:
  // An impact travels as a one-byte index.
  static constexpr std::size_t kMaxImpacts = 255;

  bool damageReceiverAuthoritative = true;
  std::vector<RegionalAttackInfo> regionalAttackInfos;
  std::vector<RegionalSprayAttackInfo> regionalSprayAttackInfos;

  // Empty when every region that the attacks name is one of `regions`, and there are at most
  // 255 impacts; else what is wrong.
  std::string CheckRegions(const std::vector<std::string>& regions) const;

  void Impact(const std::string& regionalAttackIdentifier);
  void Spray(const std::string& identifier);
  // The receivers an impact deals to on this peer, each once, in region order.
  std::vector<IDamageReceiver*> ImpactReceivers(const std::string& regionalAttackIdentifier) const;
  // Where the projectiles of a spray land (drawn afresh on every call).
  std::vector<SprayLanding> SprayLandings(const RegionalSprayAttackInfo& info) const;

  const RegionalAttackInfo* GetRegionalAttackInfo(const std::string& identifier, int& index) const;
  int GetRegionalAttackInfoIndex(const std::string& identifier) const;
  const RegionalAttackInfo* GetRegionalAttackInfo(int index) const;
  const RegionalSprayAttackInfo* GetRegionalSprayAttackInfo(const std::string& identifier) const;
  bool IsAnyRegionRegisteredForAttack(const std::string& regionalAttackIdentifier) const;
  std::optional<float> GetRegionalAttackDamageMultiplier(std::uint8_t index) const override;
  AIDamageDealingHandler* damageDealingHandler() const { return dealing_.Get(); }
  IDamageDealer* damageDealer() const;

  static void DeclareFields(engine::Fields<RegionalAttackHandler>& f) {
    f.Field("damageReceiverAuthoritative", &RegionalAttackHandler::damageReceiverAuthoritative)
        .Field("regionalAttackInfos", &RegionalAttackHandler::regionalAttackInfos)
        .Field("regionalSprayAttackInfos", &RegionalAttackHandler::regionalSprayAttackInfos);
  }

 protected:
  void Awake() override;

 private:
  bool DealerHasAuthority() const;

  engine::Ref<AIDamageDealingHandler> dealing_;
  std::unordered_map<std::string, std::uint8_t> regionalAttackIndexDictionary_;
  std::unordered_map<std::string, std::size_t> regionalSprayAttackDictionary_;
};

// The camera shake of an arena blow, shared by the regional and the laser attacks.
struct ArenaCameraShake {
  bool shakeCamera = false;
  std::vector<std::string> shakeArenaRegions;
  float shakeMagnitudeDropOffStart = 10;
  float shakeMagnitudeDropOffEnd = 30;
  float minShakeMagnitude = 0;
  ShakeOptions shakeOptions = ShakeOptions::Default();

  // The magnitude at distance d; none at or past the drop-off end.
  std::optional<float> MagnitudeAt(float d) const;
  // Shakes the local player's camera once per listed region in range (nothing on a server).
  void Shake() const;
};

enum class AttackType : int { None = 0, Impact = 1, Spray = 2 };

class RegionalAttackSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(RegionalAttackSMB, engine::StateMachineBehaviour, "Korvane.RegionalAttackSMB")

 public:
  AttackType action = AttackType::None;
  std::string regionAttackIdentifier;
  float triggerNormalizedTime = 0;
  ArenaCameraShake shake;
  float lastNormalizedTime = 0;

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;
  void OnStateExit(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex) override;

  static void DeclareFields(engine::Fields<RegionalAttackSMB>& f);

 private:
  void Step(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layerIndex);
  engine::Ref<RegionalAttackHandler> handler_;
  bool searched_ = false;
};

// The state's own information: during a transition the next state's when it is this state,
// else the current state's; shared by the boss's timed state behaviours.
engine::StateSnapshot BossStateInfo(const engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer);
// On entry: -infinity, unless the state is entered from itself.
float BossStateEntryTime(const engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer,
                         float lastNormalizedTime);

}  // namespace Korvane
