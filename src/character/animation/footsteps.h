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
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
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

}  // namespace Korvane
