/*
 * Fades one audio source between the clips of the music events whose volumes the player's proxy is
 * inside. Triggers only add or remove the address of their own event; the manager picks the winner
 * in its late update, so a change of volume shows up as a new fade target. Because the manager
 * keeps plain pointers, a trigger withdraws its event before it is destroyed.
 */
#include "foundation/location_music.h"

#include <algorithm>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/audio_setting.h"

namespace Korvane {

void MusicManager::Awake() {
  Singleton::Awake();
  audioSource_ = GetComponent<engine::AudioSource>();
}

void MusicManager::RegisterMusicEvent(MusicEvent* musicEvent) {
  if (!musicEvent || std::find(musicEvents_.begin(), musicEvents_.end(), musicEvent) != musicEvents_.end()) return;
  musicEvents_.push_back(musicEvent);
}

void MusicManager::UnregisterMusicEvent(MusicEvent* musicEvent) { std::erase(musicEvents_, musicEvent); }

void MusicManager::LateUpdate() {
  engine::AudioSource* s = audioSource_.Get();
  if (!s) return;
  const float step = transitionSpeed * engine::Time::deltaTime();
  if (musicEvents_.empty()) {
    // The clip stays set, so coming back to the same event raises the volume again without a
    // restart.
    s->SetVolume(engine::Mathf::MoveTowards(s->volume(), 0.0f, step));
    return;
  }
  // Equal priorities must keep their order from frame to frame; if they swapped, the top clip
  // would change and start another fade.
  std::stable_sort(musicEvents_.begin(), musicEvents_.end(),
                   [](const MusicEvent* a, const MusicEvent* b) { return a->CompareTo(*b) < 0; });
  const MusicEvent& top = *musicEvents_.front();
  const bool changing = s->clip() != top.audioClip;
  const float target = changing ? 0.0f : Utilities::AudioSetting::musicVolume() * top.volume;
  s->SetVolume(engine::Mathf::MoveTowards(s->volume(), target, step));
  // denorm_min is the smallest positive float, so the swap waits for a volume of exactly 0. From
  // 0.8 at speed 2 that takes 0.4 s, and the new clip rises from the next update on.
  if (s->volume() < std::numeric_limits<float>::denorm_min() && changing) {
    s->SetClip(top.audioClip);
    s->Play();
  }
}

void MusicTriggerProxy::Awake() {
  Singleton::Awake();
  collider_ = GetComponentInChildren<engine::Collider>(true);
}

void MusicTriggerProxy::FixedUpdate() {
  if (engine::Transform* r = reference.Get()) transform()->SetPosition(r->position());
}

bool MusicTrigger::IsProxy(const engine::Collider* other) {
  const MusicTriggerProxy* proxy = MusicTriggerProxy::instance();
  return other && proxy && proxy->GetCollider() && proxy->GetCollider() == other;
}

void MusicTrigger::OnTriggerEnter(engine::Collider* other) {
  if (MusicManager* manager = MusicManager::instance(); manager && IsProxy(other)) manager->RegisterMusicEvent(&musicEvent);
}

void MusicTrigger::OnTriggerExit(engine::Collider* other) {
  if (MusicManager* manager = MusicManager::instance(); manager && IsProxy(other))
    manager->UnregisterMusicEvent(&musicEvent);
}

void MusicTrigger::OnDestroy() {
  if (MusicManager* manager = MusicManager::instance()) manager->UnregisterMusicEvent(&musicEvent);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::MusicManager)
KORVANE_DEFINE_TYPE(Korvane::MusicTriggerProxy)
KORVANE_DEFINE_TYPE(Korvane::MusicTrigger)
