#pragma once
// Footsteps: each foot casts a short ray down in every physics step; once it has been seen off
// the ground it plays one step when it lands again near the listening camera, chosen by the
// surface under it (the hit object's tag, or on terrain the texture painted under the foot).
// Nothing plays in a spawned game-server process.
//
// The footstep tables live in the game's surface database (the content's footstep sets); it is
// reached through IFootstepSurfaceDatabase, installed per world or found through the world's
// source (FootstepSurfaceTables is a plain in-memory one).

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/render/texture.h"
#include "foundation/audio_source_pool.h"

namespace Korvane {

struct FootstepData {
  std::string _id;
  std::string name;
  std::vector<std::string> tags;
  std::vector<std::string> terrainSurfaceIDs;
  std::vector<std::shared_ptr<engine::AudioClip>> footstepAudioClips;
};

struct FootstepMakerData {
  std::string _id;
  std::string name;
  std::vector<std::string> footstepDataIDs;  // in the order they are tried
};

class IFootstepSurfaceDatabase {
 public:
  virtual ~IFootstepSurfaceDatabase() = default;
  virtual const FootstepMakerData* FindFootstepMaker(const std::string& id) const = 0;
  virtual const FootstepData* FindFootstep(const std::string& id) const = 0;
  // The identifier of the terrain surface a texture belongs to; null when it has none.
  virtual const std::string* FindTerrainSurface(const engine::Texture2D* texture) const = 0;

  // Per world; null to remove. Without one installed, the source's (InstallSource).
  static IFootstepSurfaceDatabase* installed();
  static void Install(IFootstepSurfaceDatabase* database);
  // Per world: where a world without an installed database finds one (the roles point it at
  // the content's surface database, which follows the installed content).
  static void InstallSource(std::function<IFootstepSurfaceDatabase*()> source);
};

class FootstepSurfaceTables final : public IFootstepSurfaceDatabase {
 public:
  std::unordered_map<std::string, FootstepMakerData> makers;
  std::unordered_map<std::string, FootstepData> footsteps;
  std::unordered_map<std::string, std::string> terrainSurfaceByTexture;  // texture name -> surface id

  const FootstepMakerData* FindFootstepMaker(const std::string& id) const override;
  const FootstepData* FindFootstep(const std::string& id) const override;
  const std::string* FindTerrainSurface(const engine::Texture2D* texture) const override;
};

// Which footstep set a foot uses.
struct FootstepMaker {
  std::string footstepMakerDataID;

  using Options = AudioSourcePooling::AudioSourceOptions;
  void MakeFootstep(const std::string& tag, const Options& options, uint32_t priority, engine::Vector3 position) const;
  void MakeFootstep(const engine::Texture2D* texture, const Options& options, uint32_t priority,
                    engine::Vector3 position) const;
  void MakeFootstep(engine::Vector3 position, const Options& options, uint32_t priority,
                    const std::function<bool(const FootstepData&)>& predicate) const;
  static void MakeFootstep(engine::Vector3 position, Options options, uint32_t priority, const FootstepData& data);

  static void DeclareFields(engine::Fields<FootstepMaker>& f) {
    f.Field("footstepMakerDataID", &FootstepMaker::footstepMakerDataID);
  }
};

class FootstepTrigger : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(FootstepTrigger, engine::Behaviour, "Korvane.FootstepTrigger")

 public:
  FootstepMaker footstepMaker;
  AudioSourcePooling::AudioSourceOptions audioSourceOptions;  // maxDistance also bounds the camera distance
  uint32_t priority = 0;
  float leastInterval = 0.1f;
  float checkDistance = 0.15f;
  bool enableOnAwake = false;
  int floorLayer = 0;

  void EnableFootstep(bool value) { footstepEnabled_ = value; }
  bool footstepEnabled() const { return footstepEnabled_; }
  void SetVolumeScale(float scale);
  float volumeScale() const { return volumeScale_; }
  void SetPriority(uint32_t value) { priority = value; }
  bool canTrigger() const { return canTrigger_; }

  static void DeclareFields(engine::Fields<FootstepTrigger>& f) {
    f.Field("footstepMaker", &FootstepTrigger::footstepMaker)
        .Field("audioSourceOptions", &FootstepTrigger::audioSourceOptions)
        .Field("priority", &FootstepTrigger::priority)
        .Field("leastInterval", &FootstepTrigger::leastInterval)
        .Field("checkDistance", &FootstepTrigger::checkDistance)
        .Field("enableOnAwake", &FootstepTrigger::enableOnAwake)
        .Field("floorLayer", &FootstepTrigger::floorLayer);
  }

 protected:
  void Awake() override { footstepEnabled_ = enableOnAwake; }
  void FixedUpdate() override;

 private:
  float volumeScale_ = 0;
  float lastTriggerTime_ = -std::numeric_limits<float>::infinity();
  bool canTrigger_ = false;
  bool footstepEnabled_ = false;
};

// A character's foot triggers switched and scaled together: on only near the camera, their
// volume scaled with the character's walking speed, their priority by who controls it. The
// character that owns them carries the settings and calls the steps from its animator step
// (client processes only).
struct FootstepTriggerGroup {
  // ---- settings
  float footstepEnablingDistance = 10;
  float minFootstepVolumeScale = 0.3f;  // at standstill (clamped to 0..1)
  float maxActorMovementVeloictyToAchieveMaxFootstepVolume = 5;
  uint32_t myFootstepPriority = 50;      // a character under this process's authority
  uint32_t otherFootstepPriority = 100;  // a played-back one
  std::vector<engine::Ref<FootstepTrigger>> footstepTriggers;

  // ---- state
  std::optional<bool> isFootstepTriggerEnabled;  // none until first decided
  engine::Vector3 lastActorPosition{};
  float nextRefreshFootstepTriggerTime = 0;

  // Every trigger on or off; nothing when already decided that way.
  void SwitchFootstepTriggers(bool value);
  // Off when the setting is; otherwise at most every 0.1 s of game time, and only with a
  // camera, on within footstepEnablingDistance of it.
  void RefreshFootstepTriggers(bool advancedFootsteps, const engine::Transform* camera, engine::Vector3 position);
  // With the triggers on and deltaTime > 0: the volume scale from the speed since the last
  // call (times the sound-effect volume).
  void UpdateFootstepVolume(float deltaTime, engine::Vector3 position, bool authority);
  void SetFootstepVolumeScale(float scale, bool authority);
  // The scale at that speed, before the sound-effect volume.
  float FootstepVolumeScaleAt(float speed) const;

  // The character that carries the group declares its settings among its own fields.
  template <class T>
  static void DeclareFootstepFields(engine::Fields<T>& f) {
    using G = FootstepTriggerGroup;
    f.Field("footstepEnablingDistance", &G::footstepEnablingDistance)
        .Field("minFootstepVolumeScale", &G::minFootstepVolumeScale)
        .Field("maxActorMovementVeloictyToAchieveMaxFootstepVolume", &G::maxActorMovementVeloictyToAchieveMaxFootstepVolume)
        .Field("myFootstepPriority", &G::myFootstepPriority)
        .Field("otherFootstepPriority", &G::otherFootstepPriority)
        .Field("footstepTriggers", &G::footstepTriggers);
  }
};

}  // namespace Korvane
