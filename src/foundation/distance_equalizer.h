#pragma once
// Muffling by distance: QeUtility::DistanceEqualizer sets a low-pass cutoff on its sources
// from their distance to the current listening point (AudioListenerTarget::active), each
// late update:
//   a = 0.6 ^ ((d - cutoffStartDistance) × (distanceCutoffPower × 10)³ ÷ 1000)
//   cutoff = min + (max - min) × clamp01(a)
// so closer than cutoffStartDistance the cutoff is the full maximum.
//
// Listening points exist only where the game client's networking is active: on a headless
// game server `active` is always null and nothing is muffled.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace QeUtility {

class AudioListenerTarget : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AudioListenerTarget, engine::Behaviour, "QeUtility.AudioListenerTarget")

 public:
  // The first enabled target while the client's networking is active, else null.
  static AudioListenerTarget* active();
  // The enabled targets in the order they were enabled.
  static const std::vector<AudioListenerTarget*>& actives();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class DistanceEqualizer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DistanceEqualizer, engine::Behaviour, "QeUtility.DistanceEqualizer")

 public:
  float cutoffStartDistance = 1.0f;
  float distanceCutoffPower = 0.4f;
  int32_t minCutoffFrequency = 0;
  int32_t maxCutoffFrequency = 22000;

  // Muffles that source too, through the low-pass filter on its object (added when it has
  // none); a source already listed is ignored.
  void AddAudioSource(engine::AudioSource* source);
  // The cutoff for a distance to the listening point.
  float CutoffAt(float distance) const;

  const std::vector<engine::Ref<engine::AudioSource>>& audioSources() const { return audioSources_; }
  const std::vector<engine::Ref<engine::AudioLowPassFilter>>& lowPassFilters() const { return lowPassFilters_; }

  static void DeclareFields(engine::Fields<DistanceEqualizer>& f) {
    f.Field("cutoffStartDistance", &DistanceEqualizer::cutoffStartDistance)
        .Field("distanceCutoffPower", &DistanceEqualizer::distanceCutoffPower)
        .Field("minCutoffFrequency", &DistanceEqualizer::minCutoffFrequency)
        .Field("maxCutoffFrequency", &DistanceEqualizer::maxCutoffFrequency);
  }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<engine::AudioSource>> audioSources_;
  std::vector<engine::Ref<engine::AudioLowPassFilter>> lowPassFilters_;
};

}  // namespace QeUtility

// Muffling through walls, for scene sounds: each physics step, while the listener is within
// the source's maximum distance, every collider a ray from the source to the listener crosses
// counts as a wall:
//   volume  = 1 - VolDecPerWall × walls                          (with VolumeDecrease)
//   distcut = 22000 × 0.6 ^ ((d - StartCutoffFrom) × (DistanceCutoff × 10)³ ÷ 1000)
//   wallcut = atan((WallCutoff × 10 + 1) × walls) × distcut × WallCutoff
//   cutoff  = distcut - wallcut                                  (with Cutoff)
class DistanceEqualizer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DistanceEqualizer, engine::Behaviour, "DistanceEqualizer")

 public:
  bool Cutoff = true;
  bool VolumeDecrease = true;
  bool Debugging = true;
  float StartCutoffFrom = 10;
  float WallCutoff = 0.5f;
  float DistanceCutoff = 0.3f;
  float VolDecPerWall = 0.05f;

  float distance = 0;
  float distcut = 0;
  float wallcut = 0;
  int walls() const { return walls_; }

  static void DeclareFields(engine::Fields<DistanceEqualizer>& f) {
    f.Field("Cutoff", &DistanceEqualizer::Cutoff)
        .Field("VolumeDecrease", &DistanceEqualizer::VolumeDecrease)
        .Field("Debugging", &DistanceEqualizer::Debugging)
        .Field("StartCutoffFrom", &DistanceEqualizer::StartCutoffFrom)
        .Field("WallCutoff", &DistanceEqualizer::WallCutoff)
        .Field("DistanceCutoff", &DistanceEqualizer::DistanceCutoff)
        .Field("VolDecPerWall", &DistanceEqualizer::VolDecPerWall);
  }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Ref<engine::AudioListener> listener_;
  engine::Ref<engine::AudioSource> source_;
  engine::Ref<engine::AudioLowPassFilter> filter_;
  int walls_ = 0;
};
