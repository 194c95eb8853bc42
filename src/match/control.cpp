/*
 * Runs zone control between two teams. In each physics step the server's zones gather the players
 * touching them, pick the team with more of them and report it through the motor to the rule. The
 * rule keeps one signed weight per zone, negative for team A and positive for team B; a weight at
 * its limit makes that team the owner, and owned zones add to the team score at an interval.
 * Owners and weights are replicated as rule data, and clients delay and smooth the weights for
 * display. Initialize must bind the motor before zones can report.
 */
#include "match/control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "match/game_manager.h"
#include "match/game_rule_events.h"
#include "match/match_feeds.h"
#include "match/player_properties.h"
#include "match/score_manager.h"

namespace Korvane {

namespace {

// Starting stock only: TakeSample allocates a new one when the pool is empty, and used samples
// come back to it.
constexpr std::size_t kPooledSamples = 10;
// More zones than any map holds: a change that announces more is not this scene's.
constexpr std::size_t kMaxZones = 64;

engine::WorldLocal<engine::Event<std::uint32_t>> zoneCapturedSlot;

}  // namespace

// ---- motor

const std::vector<ControlZone*>& ControlMotor::controlZones() {
  // A separate flag rather than a test for an empty list, so a motor without zones does not search
  // again. Inactive children are included because Start switches the zones off.
  if (!zonesLookedUp_) {
    gameObject()->GetComponentsInChildren(controlZones_, true);
    zonesLookedUp_ = true;
  }
  return controlZones_;
}

void ControlMotor::Start() {
  // The zones stay off unless a zone-control rule has bound them already.
  if (isSetup()) return;
  for (ControlZone* zone : controlZones()) zone->gameObject()->SetActive(false);
}

void ControlMotor::Setup(Control& rule) {
  gameRule_ = &rule;
  const auto& zones = controlZones();
  // A zone's ID is its position in this list. The replicated data carries no IDs, so server and
  // client must find the zones in the same order.
  for (std::size_t i = 0; i < zones.size(); ++i) {
    zones[i]->gameObject()->SetActive(true);
    zones[i]->Setup(*this, static_cast<std::uint8_t>(i));
  }
}

void ControlMotor::Release(const Control& rule) {
  // A rule that goes away after another one has bound the motor must not cut off its successor.
  if (gameRule_ == &rule) gameRule_ = nullptr;
}

void ControlMotor::CapturingZone(std::uint8_t zoneID, std::uint8_t capturerTeamID,
                                 const std::vector<PlayerProperties*>& capturers) {
  if (gameRule_) gameRule_->CapturingZone(zoneID, capturerTeamID, capturers);
}

std::uint8_t ControlMotor::GetZoneOwnerTeam(std::uint8_t zoneID) const {
  return gameRule_ ? gameRule_->GetZoneOwnerTeam(zoneID) : 0;
}

float ControlMotor::GetZoneWeight(std::uint8_t zoneID) const { return gameRule_ ? gameRule_->GetZoneWeight(zoneID) : 0; }

bool ControlMotor::IsFullyCaptured(std::uint8_t zoneID, std::uint8_t capturerTeamID) const {
  return gameRule_ && gameRule_->IsFullyCaptured(zoneID, capturerTeamID);
}

// ---- zone

void ControlZone::Awake() {
  collider_ = gameObject()->GetComponentInChildren<engine::Collider>(true);
  if (collider_) {
    extents_ = collider_->bounds().extents;
    // The smaller horizontal half-size, so the circle fits inside the bounds: extents of 4, 2 and
    // 3 give a radius of 3.
    radius_ = std::min(extents_.x, extents_.z);
  }
}

void ControlZone::Setup(ControlMotor& motor, std::uint8_t zoneID) {
  controlMotor_ = &motor;
  zoneID_ = zoneID;
  playersInZone_.clear();
}

std::uint8_t ControlZone::GetZoneOwnerTeam() const { return controlMotor_ ? controlMotor_->GetZoneOwnerTeam(zoneID_) : 0; }

bool ControlZone::IsFullyCaptured(std::uint8_t capturerTeamID) const {
  return controlMotor_ && controlMotor_->IsFullyCaptured(zoneID_, capturerTeamID);
}

void ControlZone::OnTriggerStay(engine::Collider* other) {
  if (!controlMotor_ || !other || !engine::NetworkServer::active()) return;
  PlayerProperties* props = nullptr;
  // Keyed by collider rather than by player, as one player may have several; this spares the walk
  // up the parents in each physics step.
  if (auto cached = playerDictionary_.find(other->GetInstanceID()); cached != playerDictionary_.end()) {
    props = cached->second.Get();
  } else {
    props = other->gameObject()->GetComponentInParent<PlayerProperties>();
    // Monsters and props are not remembered: they are looked at again, and stay ignored.
    if (props) playerDictionary_[other->GetInstanceID()] = engine::Ref<PlayerProperties>(props);
  }
  if (!props) return;
  // A second collider of the same player must not count as a second player, or it would tip the
  // majority and speed up the capture.
  const bool seen = std::any_of(playersInZone_.begin(), playersInZone_.end(),
                                [props](const engine::Ref<PlayerProperties>& p) { return p.Get() == props; });
  if (!seen) playersInZone_.emplace_back(props);
}

void ControlZone::FixedUpdate() {
  if (!controlMotor_) return;
  if (engine::NetworkServer::active()) {
    std::uint8_t team = 0;
    const auto& capturers = RefreshCapturers(team);
    if (team != 0) controlMotor_->CapturingZone(zoneID_, team, capturers);
  }
  // The list holds one step's contacts. Without this, players who have left the zone would go on
  // counting.
  playersInZone_.clear();
}

const std::vector<PlayerProperties*>& ControlZone::RefreshCapturers(std::uint8_t& capturingTeam) {
  std::ptrdiff_t a = 0, b = 0;
  for (const auto& ref : playersInZone_) {
    const PlayerProperties* p = ref.Get();
    if (p && p->teamID() == TeamBasedGameRule::kTeamA) ++a;
    if (p && p->teamID() == TeamBasedGameRule::kTeamB) ++b;
  }
  // The larger team captures as if alone: with two of team A against one of team B, A gets both of
  // its players as capturers and no penalty for the opponent. Equal numbers, including an empty
  // zone, give 0 and the weight stands still.
  capturingTeam = a == b ? 0 : a > b ? TeamBasedGameRule::kTeamA : TeamBasedGameRule::kTeamB;
  capturers_.clear();
  if (capturingTeam != 0) {
    for (const auto& ref : playersInZone_)
      if (PlayerProperties* p = ref.Get(); p && p->teamID() == capturingTeam) capturers_.push_back(p);
  }
  return capturers_;
}

engine::Color ControlZone::GetZoneColor() const {
  if (!controlMotor_) return neutralColor;
  const std::uint8_t local = PlayerProperties::mineTeamID();
  const std::uint8_t owner = controlMotor_->GetZoneOwnerTeam(zoneID_);
  const float weight = controlMotor_->GetZoneWeight(zoneID_);
  // Owner and sign of the weight must agree. A zone that is being taken over turns neutral in
  // colour as soon as its weight crosses zero, even if the owner has not been updated yet.
  if (owner == TeamBasedGameRule::kTeamA && weight < 0) return local == owner ? alliedTeamColor : enemyTeamColor;
  if (owner == TeamBasedGameRule::kTeamB && weight > 0) return local == owner ? alliedTeamColor : enemyTeamColor;
  return neutralColor;
}

// ---- rule

engine::Event<std::uint32_t>& Control::onZoneCaptured() { return zoneCapturedSlot.Get(); }

Control::~Control() {
  // The motor is touched only while it is still the live instance; one that was destroyed or
  // replaced with its scene is left alone.
  if (controlMotor_ && ControlMotor::instance() == controlMotor_) controlMotor_->Release(*this);
}

void Control::Initialize(GameManager& gameManager) {
  TeamBasedGameRule::Initialize(gameManager);
  controlMotor_ = ControlMotor::instance();
  // Leaves before the delay buffer and the zone arrays are set up. The range checks and the test
  // in OnFixedUpdate then keep the rule idle until the connection is down.
  if (!controlMotor_) {
    engine::Debug::LogError("No ControlMotor in the scene: zone control cannot run, leaving the match");
    if (engine::NetworkServer::active()) engine::NetworkServer::Shutdown();
    if (engine::NetworkConnection* conn = engine::ClientScene::readyConnection()) conn->Disconnect();
    return;
  }
  isServer_ = engine::NetworkServer::active();
  zoneWeightsDelayBuffer_ = std::make_shared<DelayBuffer<Sample>>(delay, targetBufferSize, maxBufferSize, maxDebufferSize);
  dictPool_.clear();
  for (std::size_t i = 0; i < kPooledSamples; ++i) dictPool_.push_back(std::make_shared<std::vector<float>>());
  isZoneWeightsDirty_ = false;
  // Minus infinity makes the first score step and the first weight update due at once, whatever
  // the clock shows.
  lastScoreUpdateTime_ = lastUpdateTime_ = -std::numeric_limits<float>::infinity();
  lastDelayedZoneWeightsUpdateTime_ = 0;
  initializedZoneWeights_ = false;
  // Zones beyond the limit get no state: they read as unowned with weight 0, and their capture
  // reports are dropped by the range checks.
  const std::size_t zones = std::min(controlMotor_->controlZones().size(), kMaxZones);
  zoneOccupations_.assign(zones, 0);
  zoneWeights_.assign(zones, 0);
  delayedZoneWeights_.assign(zones, 0);
  smoothZoneWeights_.assign(zones, 0);
  lastSmoothZoneWeights_.assign(zones, 0);
  controlMotor_->Setup(*this);
  if (const auto& hud = MatchFeeds::Current().controlHud) hud(true);
}

bool Control::IsFullyCaptured(std::uint8_t zoneID, std::uint8_t capturerTeamID) const {
  if (zoneID >= zoneWeights_.size()) return false;
  const float weight = zoneWeights_[zoneID];
  // CapturingZone clamps the weight to exactly the limit, so a full capture does reach this bound;
  // the sign then tells whose it is.
  if (std::abs(weight) + std::numeric_limits<float>::denorm_min() < kMaxWeight) return false;
  return (capturerTeamID == kTeamA && weight < 0) || (capturerTeamID == kTeamB && weight > 0);
}

std::uint8_t Control::GetZoneOwnerTeam(std::uint8_t zoneID) const {
  return zoneID < zoneOccupations_.size() ? zoneOccupations_[zoneID] : 0;
}

float Control::GetZoneWeight(std::uint8_t zoneID) const {
  // The server decides on the exact weights; a client reads the smoothed ones, which trail the
  // received values.
  const auto& weights = isServer_ ? zoneWeights_ : smoothZoneWeights_;
  return zoneID < weights.size() ? weights[zoneID] : 0;
}

void Control::CapturingZone(std::uint8_t zoneID, std::uint8_t capturerTeamID,
                            const std::vector<PlayerProperties*>& capturers) {
  GameManager* manager = gameManager();
  if (!manager || !manager->CanScore() || zoneID >= zoneWeights_.size()) return;
  if (capturerTeamID != kTeamA && capturerTeamID != kTeamB) return;
  if (IsFullyCaptured(zoneID, capturerTeamID) || capturers.empty()) return;
  std::int32_t sinceStart = 0;
  // No capture counts in the opening moments of a match. When no start time is available, this
  // wait is skipped.
  if (manager->GetGameTimeSinceStart(sinceStart) && sinceStart <= kCaptureGraceMs) return;
  const float sign = capturerTeamID == kTeamA ? -1.0f : 1.0f;
  // The first capturer sets the base speed and each further one adds the factor: with a factor of
  // 0.5, three capturers give 1 + 0.5 * 2 = 2 times the speed.
  const float speedUp = 1 + capturerSpeedUpFactor * static_cast<float>(capturers.size() - 1);
  float& weight = zoneWeights_[zoneID];
  weight = std::clamp(weight + sign * capturingSpeed * engine::Time::fixedDeltaTime() * speedUp, -kMaxWeight, kMaxWeight);
  // Ownership changes in two stages. When team A attacks a zone of team B, B stays owner while the
  // weight is positive, the zone becomes neutral once it is negative, and A owns it only at the
  // negative limit. The capturers of that moment are rewarded once, since the owner then matches.
  if (zoneOccupations_[zoneID] != capturerTeamID) {
    if (IsFullyCaptured(zoneID, capturerTeamID)) {
      zoneOccupations_[zoneID] = capturerTeamID;
      ScoreManager* scores = ScoreManager::instance();
      for (PlayerProperties* capturer : capturers) {
        ScoreData* record = scores ? scores->GetPlayerScoreData(capturer) : nullptr;
        if (!record) continue;
        record->score += capturingZoneScore;
        record->SetDirty();
        if (engine::NetworkConnection* conn = capturer->connectionToClient()) {
          GameRuleEvents::BeginWritingGameRuleEventMessage(GameRuleEvents::kZoneCaptured);
          GameRuleEvents::SendGameRuleEventMessage(conn);
        }
      }
      if (scores) scores->RefreshScoreBoard();
    } else if (sign * weight > 0) {
      zoneOccupations_[zoneID] = 0;
    }
  }
  isZoneWeightsDirty_ = true;
}

void Control::OnGameUpdate(GameState gameState) {
  TeamBasedGameRule::OnGameUpdate(gameState);
  if (gameState != GameState::Playing || !gameManager()) return;
  const float now = engine::Time::time();
  if (gameManager()->CanScore() && now > lastScoreUpdateTime_ + scoreUpdateInterval) {
    std::int32_t a = 0, b = 0;
    bool holdsA = false, holdsB = false;
    const auto& zones = controlMotor_ ? controlMotor_->controlZones() : std::vector<ControlZone*>{};
    for (std::size_t i = 0; i < zoneOccupations_.size() && i < zones.size(); ++i) {
      if (zoneOccupations_[i] == kTeamA) {
        a += zones[i]->zoneScore;
        holdsA = true;
      } else if (zoneOccupations_[i] == kTeamB) {
        b += zones[i]->zoneScore;
        holdsB = true;
      }
    }
    // The sum is clamped before narrowing so that it cannot wrap: 32760 + 20 stays at 32767. A
    // team without a zone is skipped, and its score is not set at all.
    if (holdsA) SetTeamAScore(static_cast<std::int16_t>(std::clamp(GetTeamAScore() + a, -32768, 32767)));
    if (holdsB) SetTeamBScore(static_cast<std::int16_t>(std::clamp(GetTeamBScore() + b, -32768, 32767)));
    lastScoreUpdateTime_ = now;
  }
  // The weights change in every physics step of a capture; this gathers the changes into one
  // update per interval. The flag stays set until the data is written.
  if (isZoneWeightsDirty_ && now > lastUpdateTime_ + updateInterval) {
    lastUpdateTime_ = now;
    SetGameRuleDataDirty();
  }
}

bool Control::IsGameEnded() { return GetTeamAScore() >= targetScore || GetTeamBScore() >= targetScore; }

void Control::OnGameStart() {
  TeamBasedGameRule::OnGameStart();
  engine::Debug::Log("Control Started");
  RespawnAll();
}

void Control::OnGameEnd() {
  engine::Debug::Log("Control Ended");
  TeamBasedGameRule::OnGameEnd();
  ProgressTeamMissions("WinControl");
  GivePlayerGameEndRewards();
  SubmitPlayerResults();
}

void Control::OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader) {
  TeamBasedGameRule::OnGameRuleEventCall(eventCode, reader);
  // The message carries no amount; the receiver reports the score from its own copy of the rule.
  if (eventCode == GameRuleEvents::kZoneCaptured) onZoneCaptured().Invoke(capturingZoneScore);
}

void Control::WriteZones(engine::NetworkWriter& writer) {
  // Owner byte, then weight, zone by zone and without a count. ReadZones relies on its own zone
  // count, so both sides need the same number of zones.
  for (std::size_t i = 0; i < zoneOccupations_.size(); ++i) {
    writer.Write(zoneOccupations_[i]);
    writer.Write(zoneWeights_[i]);
  }
}

void Control::OnSerializeGameRuleData(engine::NetworkWriter& writer, bool initialState) {
  TeamBasedGameRule::OnSerializeGameRuleData(writer, initialState);
  if (initialState) {
    WriteZones(writer);
  } else {
    // An update may have been caused by other rule data, so a flag tells the reader whether zones
    // follow.
    writer.WritePackedUInt32(isZoneWeightsDirty_ ? 1 : 0);
    if (isZoneWeightsDirty_) WriteZones(writer);
  }
  isZoneWeightsDirty_ = false;
}

Control::Sample Control::TakeSample() {
  if (dictPool_.empty()) return std::make_shared<std::vector<float>>();
  Sample sample = std::move(dictPool_.back());
  dictPool_.pop_back();
  return sample;
}

bool Control::ReadZones(engine::NetworkReader& reader) {
  const std::size_t zones = zoneOccupations_.size();
  std::vector<std::uint8_t>& owners = ownersScratch_;
  owners.assign(zones, 0);
  Sample sample = TakeSample();
  // A pooled sample still holds old values and perhaps another size.
  sample->assign(zones, 0);
  for (std::size_t i = 0; i < zones; ++i) {
    owners[i] = reader.ReadByte();
    (*sample)[i] = reader.ReadSingle();
  }
  // Everything was read into scratch storage, so a truncated message leaves owners and weights as
  // they were and the sample returns to the pool.
  if (reader.Failed()) {
    dictPool_.push_back(std::move(sample));
    return false;
  }
  // Owners take effect at once, while the weights below also go through the delay buffer before
  // they are shown. The swap keeps the old storage for the next read.
  zoneOccupations_.swap(owners);
  zoneWeights_ = *sample;
  if (zoneWeightsDelayBuffer_) zoneWeightsDelayBuffer_->Add(std::move(sample));
  return true;
}

void Control::OnDeserializeGameRuleData(engine::NetworkReader& reader, bool initialState) {
  TeamBasedGameRule::OnDeserializeGameRuleData(reader, initialState);
  if (initialState) {
    ReadZones(reader);
    return;
  }
  const std::uint32_t flag = reader.ReadPackedUInt32();
  if (!reader.Failed() && flag != 0) ReadZones(reader);
}

void Control::OnFixedUpdate() {
  TeamBasedGameRule::OnFixedUpdate();
  if (!zoneWeightsDelayBuffer_) return;
  const float now = engine::Time::time();
  if (now > lastDelayedZoneWeightsUpdateTime_ + updateInterval) {
    std::vector<Sample>& released = zoneWeightsDelayBuffer_->Debuffer();
    if (!released.empty()) {
      const std::vector<float>& newest = *released.back();
      for (std::size_t i = 0; i < smoothZoneWeights_.size(); ++i) {
        // The next blend starts from the value shown now, so the display does not jump when a new
        // target arrives.
        lastSmoothZoneWeights_[i] = smoothZoneWeights_[i];
        delayedZoneWeights_[i] = i < newest.size() ? newest[i] : 0;
      }
      // The samples go back to the pool for ReadZones, and the buffer's own list is then emptied
      // of the moved entries.
      for (Sample& sample : released) dictPool_.push_back(std::move(sample));
      released.clear();
      lastDelayedZoneWeightsUpdateTime_ = now;
    }
  }
  // The first pass shows the target directly. Later ones blend by the time since the last release:
  // going from 0 to 1 with an interval of 0.1, the value is 0.5 after 0.05, and it holds at 1 if
  // no newer sample comes.
  float t = 1;
  if (initializedZoneWeights_) {
    t = updateInterval > 0 ? std::clamp((now - lastDelayedZoneWeightsUpdateTime_) / updateInterval, 0.0f, 1.0f) : 1;
  }
  initializedZoneWeights_ = true;
  for (std::size_t i = 0; i < smoothZoneWeights_.size(); ++i)
    smoothZoneWeights_[i] = lastSmoothZoneWeights_[i] + (delayedZoneWeights_[i] - lastSmoothZoneWeights_[i]) * t;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ControlMotor)
KORVANE_DEFINE_TYPE(Korvane::ControlZone)
