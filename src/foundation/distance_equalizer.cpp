/*
 * Lowers low-pass cutoffs in two independent ways. The first equalizer takes the front entry of a
 * per-world list of enabled targets, turns its distance into one cutoff and writes that to its
 * listed filters. The second casts a ray to the listener in each physics step and lets the number
 * of hits reduce both volume and cutoff.
 */
#include "foundation/distance_equalizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"
#include "engine/physics/physics.h"

namespace QeUtility {

namespace {
struct Targets {
  Targets() { list.reserve(8); }
  std::vector<AudioListenerTarget*> list;
};
engine::WorldLocal<Targets> targets;
}  // namespace

AudioListenerTarget* AudioListenerTarget::active() {
  const auto& list = targets.Get().list;
  return engine::NetworkClient::active() && !list.empty() ? list.front() : nullptr;
}

const std::vector<AudioListenerTarget*>& AudioListenerTarget::actives() { return targets.Get().list; }

void AudioListenerTarget::OnEnable() { targets.Get().list.push_back(this); }
// Erasing keeps the order of the rest: with A, B, C enabled, disabling A makes B the front, and
// enabling A again puts it last.
void AudioListenerTarget::OnDisable() { std::erase(targets.Get().list, this); }

void DistanceEqualizer::Awake() {
  audioSources_.reserve(8);
  lowPassFilters_.reserve(8);
}

void DistanceEqualizer::Start() {
  if (auto* own = GetComponent<engine::AudioSource>()) AddAudioSource(own);
}

void DistanceEqualizer::AddAudioSource(engine::AudioSource* source) {
  if (!source) return;
  for (const auto& listed : audioSources_)
    if (listed.Get() == source) return;
  auto* filter = source->GetComponent<engine::AudioLowPassFilter>();
  if (!filter) filter = source->gameObject()->AddComponent<engine::AudioLowPassFilter>();
  // Both lists grow together, so an index means the same source in each. Two sources on one object
  // share a filter, which is then listed twice and simply set twice.
  audioSources_.emplace_back(source);
  lowPassFilters_.emplace_back(filter);
}

float DistanceEqualizer::CutoffAt(float distance) const {
  const float power = distanceCutoffPower * 10.0f;
  // With the defaults power is 4, so the exponent is 0.064 per unit past the start: at distance 11
  // it is 0.64, a is about 0.72 and the cutoff about 15900.
  const float a = std::pow(0.6f, (distance - cutoffStartDistance) * power * power * power / 1000.0f);
  return static_cast<float>(minCutoffFrequency) +
         static_cast<float>(maxCutoffFrequency - minCutoffFrequency) * engine::Mathf::Clamp01(a);
}

void DistanceEqualizer::LateUpdate() {
  AudioListenerTarget* target = AudioListenerTarget::active();
  // Without a target the filters keep the last cutoff they were given.
  if (!target) return;
  const float cutoff = CutoffAt((target->transform()->position() - transform()->position()).magnitude());
  for (const auto& filter : lowPassFilters_)
    if (engine::AudioLowPassFilter* f = filter.Get()) f->SetCutoffFrequency(cutoff);
}

}  // namespace QeUtility

void DistanceEqualizer::Start() {
  listener_ = engine::GameObject::FindObjectOfType<engine::AudioListener>();
  source_ = GetComponent<engine::AudioSource>();
  auto* filter = GetComponent<engine::AudioLowPassFilter>();
  if (!filter) filter = gameObject()->AddComponent<engine::AudioLowPassFilter>();
  filter->SetEnabled(true);
  filter_ = filter;
}

void DistanceEqualizer::FixedUpdate() {
  engine::AudioListener* listener = listener_.Get();
  engine::AudioSource* source = source_.Get();
  if (!listener || !source) return;
  const engine::Vector3 from = transform()->position();
  const engine::Vector3 toListener = listener->transform()->position() - from;
  distance = toListener.magnitude();
  // Written as a negation so that a NaN distance also returns. Out of range, volume, cutoff and
  // wall count keep their last values.
  if (!(distance < source->maxDistance())) return;
  // At distance zero there is no direction to normalise, so the ray is skipped and no wall counts.
  walls_ = distance > 0 ? static_cast<int>(engine::Physics::RaycastAll(from, toListener / distance, distance).size()) : 0;
  const float walls = static_cast<float>(walls_);
  // Replaces the source's volume rather than scaling it: by default 3 walls give 0.85, and 20 or
  // more give 0.
  if (VolumeDecrease) source->SetVolume(std::max(0.0f, 1.0f - VolDecPerWall * walls));
  if (Cutoff) {
    const float power = DistanceCutoff * 10.0f;
    distcut = 22000.0f * std::pow(0.6f, (distance - StartCutoffFrom) * power * power * power / 1000.0f);
    // The arctangent flattens out, so the first wall takes the most. By default one wall removes
    // about 70% of distcut and any number less than 79%; at distance 30 distcut is about 16700,
    // and one wall leaves about 4960.
    wallcut = std::atan((WallCutoff * 10.0f + 1.0f) * walls) * distcut * WallCutoff;
    if (engine::AudioLowPassFilter* filter = filter_.Get()) filter->SetCutoffFrequency(distcut - wallcut);
  }
  if (Debugging) {
    const float cutoff = filter_ ? filter_->cutoffFrequency() : 0.0f;
    engine::Debug::Log("Gameobject '" + gameObject()->name() + "' :: Walls: " + std::to_string(walls_) +
                       "; current volume: " + std::to_string(source->volume()) +
                       "; current cutoff: " + std::to_string(cutoff));
  }
}

KORVANE_DEFINE_TYPE(QeUtility::AudioListenerTarget)
KORVANE_DEFINE_TYPE(QeUtility::DistanceEqualizer)
KORVANE_DEFINE_TYPE(DistanceEqualizer)
