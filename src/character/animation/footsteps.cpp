/*
 * Turns foot contacts into sounds and manages the triggers of one character as a group.
 * FootstepTrigger::FixedUpdate detects a landing and hands the surface tag or terrain texture to
 * FootstepMaker, whose overloads narrow it down to one FootstepData and then to one clip for the
 * audio pool. The lookups go through the database that belongs to the current world.
 * FootstepTriggerGroup sits above the triggers: its refresh step switches them by camera distance,
 * and its volume step then sets their loudness and priority.
 */
#include "character/animation/footsteps.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"
#include "foundation/terrain_utility.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"

namespace Korvane {

namespace {
engine::WorldLocal<IFootstepSurfaceDatabase*> installedDatabase;
// Asked again on each lookup and its answer is not stored, so the source can return a different
// database over time.
engine::WorldLocal<std::function<IFootstepSurfaceDatabase*()>> databaseSource;

template <class M>
auto Lookup(const M& map, const std::string& key) -> const typename M::mapped_type* {
  // The pointer refers to the map's own value; in an unordered_map it survives rehashing but not
  // removal of that entry.
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

IFootstepSurfaceDatabase* IFootstepSurfaceDatabase::installed() {
  if (IFootstepSurfaceDatabase* database = installedDatabase.Get()) return database;
  const auto& source = databaseSource.Get();
  return source ? source() : nullptr;
}
// Keeps a plain pointer and takes no ownership, so the database must outlive its installation or
// be removed first.
void IFootstepSurfaceDatabase::Install(IFootstepSurfaceDatabase* database) { installedDatabase.Get() = database; }
void IFootstepSurfaceDatabase::InstallSource(std::function<IFootstepSurfaceDatabase*()> source) {
  databaseSource.Get() = std::move(source);
}

const FootstepMakerData* FootstepSurfaceTables::FindFootstepMaker(const std::string& id) const { return Lookup(makers, id); }
const FootstepData* FootstepSurfaceTables::FindFootstep(const std::string& id) const { return Lookup(footsteps, id); }
const std::string* FootstepSurfaceTables::FindTerrainSurface(const engine::Texture2D* texture) const {
  return texture ? Lookup(terrainSurfaceByTexture, texture->name) : nullptr;
}

void FootstepMaker::MakeFootstep(const std::string& tag, const Options& options, uint32_t priority,
                                 engine::Vector3 position) const {
  MakeFootstep(position, options, priority, [&](const FootstepData& data) {
    return std::find(data.tags.begin(), data.tags.end(), tag) != data.tags.end();
  });
}

// Without a database, or for a texture with no surface entry, no step is played.
void FootstepMaker::MakeFootstep(const engine::Texture2D* texture, const Options& options, uint32_t priority,
                                 engine::Vector3 position) const {
  IFootstepSurfaceDatabase* db = IFootstepSurfaceDatabase::installed();
  const std::string* surface = db ? db->FindTerrainSurface(texture) : nullptr;
  if (!surface) return;
  MakeFootstep(position, options, priority, [&](const FootstepData& data) {
    return std::find(data.terrainSurfaceIDs.begin(), data.terrainSurfaceIDs.end(), *surface) != data.terrainSurfaceIDs.end();
  });
}

void FootstepMaker::MakeFootstep(engine::Vector3 position, const Options& options, uint32_t priority,
                                 const std::function<bool(const FootstepData&)>& predicate) const {
  IFootstepSurfaceDatabase* db = IFootstepSurfaceDatabase::installed();
  const FootstepMakerData* maker = db ? db->FindFootstepMaker(footstepMakerDataID) : nullptr;
  if (!maker) return;
  // The first match in list order wins and unknown ids are skipped. A match with no clips still
  // ends the search, in silence.
  for (const std::string& id : maker->footstepDataIDs) {
    const FootstepData* data = db->FindFootstep(id);
    if (data && predicate(*data)) {
      MakeFootstep(position, options, priority, *data);
      return;
    }
  }
}

void FootstepMaker::MakeFootstep(engine::Vector3 position, Options options, uint32_t priority, const FootstepData& data) {
  if (data.footstepAudioClips.empty()) return;
  // Slow motion lowers the pitch with it: at a time scale of 0.5 it is halved. The options are a
  // by-value copy, so the caller's pitch is unchanged.
  options.pitch *= engine::Time::timeScale();
  const int n = static_cast<int>(data.footstepAudioClips.size());
  // With 4 clips a random value of 0.6 gives 2.4 and picks index 2; the minimum keeps a value of
  // exactly 1 from picking index 4, past the end.
  const int pick = std::min(n - 1, static_cast<int>(engine::Random::value() * static_cast<float>(n)));
  AudioSourcePooling::AudioSourcePoolManager::PlayClip(data.footstepAudioClips[pick], position, options,
                                                       Utilities::AudioSetting::soundEffectVolume(), priority);
}

void FootstepTrigger::SetVolumeScale(float scale) {
  volumeScale_ = scale > 1 ? 1.0f : scale > 0 ? scale : 0.0f;  // NaN reads as 0
}

void FootstepTrigger::FixedUpdate() {
  if (!footstepEnabled_ || Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) return;
  const float now = engine::Time::time();
  // Starting at minus infinity lets the first check pass. The interval also holds back the search
  // for lift-off, not just the next sound.
  if (!(now > lastTriggerTime_ + leastInterval)) return;
  const engine::Vector3 foot = transform()->position();
  const engine::Vector3 down{0, -1, 0};
  // A foot must miss the floor once before it can sound, so one that starts on the ground stays
  // quiet. Arming ends this step, and a landing is looked for from the next one.
  if (!canTrigger_) {
    if (!engine::Physics::Raycast(foot, down, checkDistance, floorLayer, engine::TriggerMode::Ignore)) canTrigger_ = true;
    return;
  }
  engine::Transform* camera = PlayerReferences::cameraRig();
  // Tested before the ray to spare the cast for distant feet; the foot stays armed.
  if (!camera || !(engine::Vector3::Distance(camera->position(), foot) < audioSourceOptions.maxDistance)) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(foot, down, hit, checkDistance, floorLayer, engine::TriggerMode::Ignore)) return;
  FootstepMaker::Options options = audioSourceOptions;
  // The scale starts at 0, so a trigger adds no audible volume of its own until SetVolumeScale has
  // been called.
  options.volume *= volumeScale_;
  if (engine::TerrainCollider* terrain = Utilities::TerrainUtility::GetTerrain(hit.collider))
    footstepMaker.MakeFootstep(Utilities::TerrainUtility::GetMainTexture(terrain, foot), options, priority, foot);
  else
    footstepMaker.MakeFootstep(hit.collider->gameObject()->tag(), options, priority, foot);
  // Disarms even if no clip matched the surface, so a standing foot does not repeat the lookup.
  canTrigger_ = false;
  lastTriggerTime_ = now;
}

void FootstepTriggerGroup::SwitchFootstepTriggers(bool value) {
  // An empty optional equals neither true nor false, so the first call always reaches the
  // triggers.
  if (isFootstepTriggerEnabled == value) return;
  isFootstepTriggerEnabled = value;
  for (const auto& foot : footstepTriggers)
    if (FootstepTrigger* trigger = foot.Get()) trigger->EnableFootstep(value);
}

void FootstepTriggerGroup::RefreshFootstepTriggers(bool advancedFootsteps, const engine::Transform* camera,
                                                   engine::Vector3 position) {
  if (!advancedFootsteps) {
    SwitchFootstepTriggers(false);
    return;
  }
  const float now = engine::Time::time();
  if (now < nextRefreshFootstepTriggerTime) return;
  // Set before the camera test, so a missing camera also waits for the next interval and leaves
  // the triggers as they were.
  nextRefreshFootstepTriggerTime = now + 0.1f;
  if (!camera) return;
  const float d2 = (camera->position() - position).sqrMagnitude();
  // Comparing squares avoids a square root: the default distance of 10 is tested as 100.
  SwitchFootstepTriggers(d2 < footstepEnablingDistance * footstepEnablingDistance);
}

float FootstepTriggerGroup::FootstepVolumeScaleAt(float speed) const {
  // With the defaults, a speed of 2.5 is half of 5 and gives 0.3 + 0.7 * 0.5 = 0.65.
  return engine::Mathf::Lerp(engine::Mathf::Clamp01(minFootstepVolumeScale), 1,
                             engine::Mathf::InverseLerp(0, maxActorMovementVeloictyToAchieveMaxFootstepVolume, speed));
}

void FootstepTriggerGroup::UpdateFootstepVolume(float deltaTime, engine::Vector3 position, bool authority) {
  // Rejects zero, negative and NaN time steps before the division below; an undecided group counts
  // as off.
  if (!(deltaTime > 0) || !isFootstepTriggerEnabled.value_or(false)) return;
  const float speed = engine::Vector3::Distance(position, lastActorPosition) / deltaTime;
  SetFootstepVolumeScale(Utilities::AudioSetting::soundEffectVolume() * FootstepVolumeScaleAt(speed), authority);
  lastActorPosition = position;
}

void FootstepTriggerGroup::SetFootstepVolumeScale(float scale, bool authority) {
  const uint32_t priority = authority ? myFootstepPriority : otherFootstepPriority;
  // References that resolve to null are skipped, so a missing foot does not stop the others.
  for (const auto& foot : footstepTriggers)
    if (FootstepTrigger* trigger = foot.Get()) {
      trigger->SetVolumeScale(scale);
      trigger->SetPriority(priority);
    }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::FootstepTrigger)
