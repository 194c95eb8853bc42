#pragma once
// Zone control: the teams fight over the zones under the scene's ControlMotor. Each zone
// has a capture weight from -100 (team 1's) to +100 (team 2's); each physics step the side
// with more players in the zone's trigger pulls it towards itself, and a zone pulled all the
// way becomes that team's, pays each capturer a bonus and tells the capturers' clients
// (rule event 1). Every scoreUpdateInterval each held zone adds its zoneScore to its team.
// Kills count one team point as in every team mode.
//
// Rule data after the team scores:
//   full state  per zone in identifier order: u8 owner, f32 weight
//   change      packed u32 flag (1: the zone list follows as above, 0: nothing follows)
// The zone count is each side's own scene's: server and clients load the same zones.
// Clients receive the weights into a delay buffer and show a smoothed, slightly late weight.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "foundation/jitter_buffer.h"
#include "foundation/singleton.h"
#include "match/spawn_points.h"
#include "match/team_based_game_rule.h"

namespace engine {
class Collider;
}

namespace Korvane {

class Control;
class ControlZone;

class ControlMotor final : public Singleton<ControlMotor> {
  KORVANE_DECLARE_TYPE(ControlMotor, engine::Behaviour, "Korvane.ControlMotor")

 public:
  Control* gameRule() const { return gameRule_; }
  bool isSetup() const { return gameRule_ != nullptr; }
  // Every zone among the children, inactive ones included; a zone's identifier is its index.
  const std::vector<ControlZone*>& controlZones();
  // Binds the rule, activates every zone and sets each up with its index.
  void Setup(Control& rule);
  // Forgets a rule that is going away.
  void Release(const Control& rule);

  void CapturingZone(std::uint8_t zoneID, std::uint8_t capturerTeamID, const std::vector<PlayerProperties*>& capturers);
  std::uint8_t GetZoneOwnerTeam(std::uint8_t zoneID) const;
  float GetZoneWeight(std::uint8_t zoneID) const;
  bool IsFullyCaptured(std::uint8_t zoneID, std::uint8_t capturerTeamID) const;

 protected:
  void Start() override;

 private:
  Control* gameRule_ = nullptr;
  std::vector<ControlZone*> controlZones_;
  bool zonesLookedUp_ = false;
};

class ControlZone final : public engine::Behaviour, public engine::ITriggerHandler, public IControlZoneSpawn {
  KORVANE_DECLARE_TYPE(ControlZone, engine::Behaviour, "Korvane.ControlZone")

 public:
  std::int16_t zoneScore = 1;
  engine::Color neutralColor{1, 1, 1, 1};
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};
  // Where the zone's holders spawn (set in the scene).
  engine::Ref<RandomSpawnPointHandler> spawnPointHandler;

  static void DeclareFields(engine::Fields<ControlZone>& f) {
    f.Field("zoneScore", &ControlZone::zoneScore)
        .Field("neutralColor", &ControlZone::neutralColor)
        .Field("alliedTeamColor", &ControlZone::alliedTeamColor)
        .Field("enemyTeamColor", &ControlZone::enemyTeamColor);
  }

  void Setup(ControlMotor& motor, std::uint8_t zoneID);
  ControlMotor* controlMotor() const { return controlMotor_; }
  std::uint8_t zoneID() const { return zoneID_; }
  float radius() const { return radius_; }
  engine::Vector3 extents() const { return extents_; }
  engine::Collider* collider() const { return collider_; }
  std::uint8_t GetZoneOwnerTeam() const;
  std::uint8_t GetOwnerTeamID() const override { return GetZoneOwnerTeam(); }
  SpawnPointHandler* GetZoneSpawnPointHandler() const override { return spawnPointHandler.Get(); }
  bool IsFullyCaptured(std::uint8_t capturerTeamID) const;
  // The team with more players in the zone (0 on a tie) and its players as capturers.
  const std::vector<PlayerProperties*>& RefreshCapturers(std::uint8_t& capturingTeam);
  // The tint as this player sees the zone.
  engine::Color GetZoneColor() const;

  void OnTriggerStay(engine::Collider* other) override;

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  ControlMotor* controlMotor_ = nullptr;
  std::uint8_t zoneID_ = 0;
  float radius_ = 0;
  engine::Vector3 extents_{};
  engine::Collider* collider_ = nullptr;
  // Held weakly: a player may leave between the trigger's report and the next step.
  std::vector<engine::Ref<PlayerProperties>> playersInZone_;
  std::vector<PlayerProperties*> capturers_;
  // By the collider's instance id, which no later collider reuses.
  std::map<int, engine::Ref<PlayerProperties>> playerDictionary_;
};

class Control final : public TeamBasedGameRule {
 public:
  static constexpr float kMaxWeight = 100;
  // Nothing is captured in the first seconds of play.
  static constexpr std::int32_t kCaptureGraceMs = 4999;

  // ---- settings
  float delay = 0.15f;
  std::int32_t targetBufferSize = 1;
  std::int32_t maxBufferSize = 3;
  std::int32_t maxDebufferSize = 2;
  float capturingSpeed = 20;
  float capturerSpeedUpFactor = 0.2f;
  float scoreUpdateInterval = 2;
  std::uint32_t capturingZoneScore = 200;
  float updateInterval = 0.2f;
  std::int16_t targetScore = 300;
  std::int32_t gameDuration = 1000;

  Control() = default;
  ~Control() override;
  std::unique_ptr<GameRule> Clone() const override { return std::unique_ptr<GameRule>(new Control(*this)); }

  // ---- zones
  void CapturingZone(std::uint8_t zoneID, std::uint8_t capturerTeamID, const std::vector<PlayerProperties*>& capturers);
  bool IsFullyCaptured(std::uint8_t zoneID, std::uint8_t capturerTeamID) const;
  std::uint8_t GetZoneOwnerTeam(std::uint8_t zoneID) const;
  // The live weight on the server, the smoothed one on a client.
  float GetZoneWeight(std::uint8_t zoneID) const;
  ControlMotor* controlMotor() const { return controlMotor_; }
  std::size_t zoneCount() const { return zoneOccupations_.size(); }
  bool isZoneWeightsDirty() const { return isZoneWeightsDirty_; }

  // ---- hooks
  void Initialize(GameManager& gameManager) override;
  void OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader) override;
  void OnGameStart() override;
  void OnGameUpdate(GameState gameState) override;
  bool IsGameEnded() override;
  void OnGameEnd() override;
  std::int32_t GetGameDuration() override { return gameDuration; }
  std::int16_t GetTeamTargetScore() const override { return targetScore; }
  void OnSerializeGameRuleData(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserializeGameRuleData(engine::NetworkReader& reader, bool initialState) override;
  void OnFixedUpdate() override;

  // The capturer's client: raised by rule event 1 (the score feed and its sound listen).
  static engine::Event<std::uint32_t>& onZoneCaptured();

 private:
  Control(const Control&) = default;
  using Sample = std::shared_ptr<std::vector<float>>;
  Sample TakeSample();
  void WriteZones(engine::NetworkWriter& writer);
  bool ReadZones(engine::NetworkReader& reader);

  ControlMotor* controlMotor_ = nullptr;
  std::vector<Sample> dictPool_;
  std::shared_ptr<DelayBuffer<Sample>> zoneWeightsDelayBuffer_;
  std::vector<std::uint8_t> zoneOccupations_;
  std::vector<std::uint8_t> ownersScratch_;  // a received update reads here first
  std::vector<float> zoneWeights_;
  std::vector<float> delayedZoneWeights_;
  std::vector<float> smoothZoneWeights_;
  std::vector<float> lastSmoothZoneWeights_;
  bool initializedZoneWeights_ = false;
  bool isZoneWeightsDirty_ = false;
  bool isServer_ = false;
  float lastScoreUpdateTime_ = 0;
  float lastUpdateTime_ = 0;
  float lastDelayedZoneWeightsUpdateTime_ = 0;
};

}  // namespace Korvane
