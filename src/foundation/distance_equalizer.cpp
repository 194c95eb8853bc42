#include "foundation/distance_equalizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"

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
  audioSources_.emplace_back(source);
  lowPassFilters_.emplace_back(filter);
}

float DistanceEqualizer::CutoffAt(float distance) const {
  const float power = distanceCutoffPower * 10.0f;
  const float a = std::pow(0.6f, (distance - cutoffStartDistance) * power * power * power / 1000.0f);
  return static_cast<float>(minCutoffFrequency) +
         static_cast<float>(maxCutoffFrequency - minCutoffFrequency) * engine::Mathf::Clamp01(a);
}

void DistanceEqualizer::LateUpdate() {
  AudioListenerTarget* target = AudioListenerTarget::active();
  if (!target) return;
  const float cutoff = CutoffAt((target->transform()->position() - transform()->position()).magnitude());
  for (const auto& filter : lowPassFilters_)
    if (engine::AudioLowPassFilter* f = filter.Get()) f->SetCutoffFrequency(cutoff);
}

}  // namespace QeUtility
