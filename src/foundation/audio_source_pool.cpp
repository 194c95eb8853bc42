/*
 * Lends out a fixed set of audio sources, one per sound. A play request goes through Start, which
 * checks the input, gets an object from Obtain and writes the settings; PlayClip then starts the
 * source. LateUpdate moves, fades and checks each sound, and Despawn is the one way back to the
 * free queue, for sounds that end, are faded out or are taken over. Each object is either in the
 * free ring or in spawned_, and inUse_ says which.
 */
#include "foundation/audio_source_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"

namespace AudioSourcePooling {

namespace {

engine::WorldLocal<float> volumeScaleSlot;

bool Check(const std::shared_ptr<engine::AudioClip>& clip, float volumeScale, float pitch) {
  if (!clip) {
    engine::Debug::LogWarning("AudioSourcePoolManager: a sound was asked for without a clip; nothing plays");
    return false;
  }
  if (std::isnan(volumeScale) || std::isnan(pitch)) {
    engine::Debug::LogWarning("AudioSourcePoolManager: '" + clip->name +
                              "' was asked for with a NaN volume or pitch; nothing plays");
    return false;
  }
  return true;
}

}  // namespace

// ---- pooled object -----------------------------------------------------------------------

AudioSourcePoolManager::AudioSourcePoolObject::AudioSourcePoolObject(AudioSourcePoolManager* manager,
                                                                    engine::Transform* transform,
                                                                    engine::AudioSource* source)
    : manager_(manager), transform_(transform), source_(source) {
  // A free source stays disabled; Start enables it and Despawn disables it again.
  source_->SetEnabled(false);
}

// Compares instead of subtracting, because a difference of unsigned values would wrap. Priority
// 200 against 50 gives -1, so the 200 sorts first and is the first to be taken over.
int AudioSourcePoolManager::AudioSourcePoolObject::CompareTo(const AudioSourcePoolObject& other) const {
  if (priority_ == other.priority_) return 0;
  return priority_ > other.priority_ ? -1 : 1;
}

// The speed comes from the volume at the time of the call: 0.8 over 2 seconds falls by 0.4 per
// second. UpdateObject does the actual lowering.
void AudioSourcePoolManager::AudioSourcePoolObject::FadeOut(float fadeOutTime) {
  if (fadingOut_) return;
  if (std::isnan(fadeOutTime)) {
    engine::Debug::LogWarning("AudioSourcePoolManager: FadeOut with a NaN time ignored");
    return;
  }
  fadingOut_ = true;
  // A fade of no time silences at the next late update.
  fadeOutSpeed_ = fadeOutTime > 0 ? source_->volume() / fadeOutTime : std::numeric_limits<float>::infinity();
}

// The object leaves spawned_ and joins the free queue before the event fires, so a handler sees
// the pool in a consistent state and a second Despawn from there returns at once. The parent and
// the fade are cleared here because Start does not reset them. Clearing the event keeps this
// sound's listeners from hearing about the next one that uses the object.
void AudioSourcePoolManager::AudioSourcePoolObject::Despawn() {
  if (!inUse_) return;  // already back in the queue
  parent_ = nullptr;
  fadingOut_ = false;
  source_->Stop();
  source_->SetEnabled(false);
  auto& spawned = manager_->spawned_;
  spawned.erase(std::find(spawned.begin(), spawned.end(), this));
  manager_->Enqueue(this);
  if (!onDespawned_.empty()) {
    onDespawned_.Invoke();
    onDespawned_.Clear();
  }
}

// ---- manager -----------------------------------------------------------------------------

float AudioSourcePoolManager::volumeScale() { return volumeScaleSlot.Get(); }

void AudioSourcePoolManager::SetVolumeScale(float scale) {
  if (std::isnan(scale)) {
    engine::Debug::LogWarning("AudioSourcePoolManager: NaN volume scale ignored");
    return;
  }
  volumeScaleSlot.Get() = std::clamp(scale, 0.0f, 1.0f);
}

void AudioSourcePoolManager::OnSoundEffectVolumeChanged() { SetVolumeScale(Utilities::AudioSetting::soundEffectVolume()); }

void AudioSourcePoolManager::Awake() {
  Singleton::Awake();
  // Only the manager that holds the singleton slot builds sources; any other leaves its pool
  // empty.
  if (instance() != this) return;
  OnSoundEffectVolumeChanged();
  objects_.reserve(poolSize);
  // The ring needs its full size before the first Enqueue, which wraps by that size. With poolSize
  // 0 nothing is enqueued, and Obtain returns null before any wrap.
  ring_.assign(poolSize, nullptr);
  spawned_.reserve(poolSize);
  for (uint32_t i = 0; i < poolSize; ++i) {
    engine::GameObject* child = engine::GameObject::Create("AudioSource", transform());
    auto* source = child->AddComponent<engine::AudioSource>();
    source->SetRolloffMode(engine::AudioRolloffMode::Custom);
    source->SetCustomCurve(engine::AudioSourceCurveType::CustomRolloff, customRollOffCurve);
    objects_.push_back(std::make_unique<AudioSourcePoolObject>(this, child->transform(), source));
    Enqueue(objects_.back().get());
  }
}

void AudioSourcePoolManager::OnDestroy() {
  // Whoever still tracks a sound hears that it ended before the sources go.
  while (!spawned_.empty()) spawned_.back()->Despawn();
  Singleton::OnDestroy();
}

// Writes at the tail, freeCount_ places after the head: with 32 slots, head 30 and 5 free, that is
// 35 % 32 = 3. The ring cannot overflow, since it has a slot for each object and an object is
// queued only when it is not already there.
void AudioSourcePoolManager::Enqueue(AudioSourcePoolObject* object) {
  object->inUse_ = false;
  ring_[(freeHead_ + freeCount_) % ring_.size()] = object;
  ++freeCount_;
}

// Needs freeCount_ > 0, which Obtain checks. Taking from the head reuses the source that has been
// free the longest.
AudioSourcePoolManager::AudioSourcePoolObject* AudioSourcePoolManager::Dequeue() {
  AudioSourcePoolObject* object = ring_[freeHead_];
  freeHead_ = (freeHead_ + 1) % ring_.size();
  --freeCount_;
  object->inUse_ = true;
  return object;
}

AudioSourcePoolManager::AudioSourcePoolObject* AudioSourcePoolManager::FreeAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= freeCount_) return nullptr;
  return ring_[(freeHead_ + static_cast<std::size_t>(index)) % ring_.size()];
}

AudioSourcePoolManager::AudioSourcePoolObject* AudioSourcePoolManager::Obtain(uint32_t priority) {
  // After a takeover the loop looks at the free queue again instead of assuming a source is there,
  // because a despawn handler may have started a sound and used it.
  for (;;) {
    if (freeCount_ > 0) {
      AudioSourcePoolObject* object = Dequeue();
      spawned_.push_back(object);
      return object;
    }
    if (spawned_.empty()) return nullptr;
    std::sort(spawned_.begin(), spawned_.end(),
              [](const AudioSourcePoolObject* a, const AudioSourcePoolObject* b) { return a->CompareTo(*b) < 0; });
    // Every playing sound is more important than the request.
    if (spawned_.front()->priority_ < priority) return nullptr;
    spawned_.front()->Despawn();
  }
}

AudioSourcePoolManager::AudioSourcePoolObject* AudioSourcePoolManager::Start(
    const std::shared_ptr<engine::AudioClip>& clip, const AudioSourceOptions& options, float volumeScale,
    uint32_t priority) {
  AudioSourcePoolManager* manager = instance();
  // Input is checked before Obtain, so a bad request never cuts off a playing sound.
  if (!manager || !Check(clip, volumeScale, options.pitch)) return nullptr;
  AudioSourcePoolObject* object = manager->Obtain(priority);
  if (!object) return nullptr;
  object->priority_ = priority;
  engine::AudioSource* s = object->source_;
  // The source still carries the settings of its previous sound, so each option is written again,
  // defaults included.
  s->SetEnabled(true);
  s->SetClip(clip);
  s->SetLoop(options.isLoop);
  // Only the value given to the source is capped at 256. The object keeps the full number, so 300
  // and 400 still rank differently in a takeover.
  s->SetPriority(static_cast<int>(std::min<uint32_t>(priority, 256)));
  s->SetVolume(options.volume * volumeScale);
  s->SetPitch(options.pitch);
  s->SetSpatialBlend(options.spatialBlend);
  s->SetMaxDistance(options.maxDistance);
  s->SetOutputAudioMixerGroup(options.audioMixerGroup);
  s->SetBypassEffects(options.bypassEffects);
  s->SetBypassReverbZones(options.bypassReverbZone);
  return object;
}

IAudioSourcePoolObject* AudioSourcePoolManager::PlayClip(const std::shared_ptr<engine::AudioClip>& clip,
                                                         engine::Vector3 position, const AudioSourceOptions& options,
                                                         float volumeScale, uint32_t priority) {
  AudioSourcePoolObject* object = Start(clip, options, volumeScale, priority);
  if (!object) return nullptr;
  // Placed before Play, so the sound does not begin where the source was last used.
  object->transform_->SetPosition(position);
  object->source_->Play();
  return object;
}

IAudioSourcePoolObject* AudioSourcePoolManager::PlayClip(const std::shared_ptr<engine::AudioClip>& clip,
                                                         engine::Transform* parent, const AudioSourceOptions& options,
                                                         float volumeScale, uint32_t priority) {
  AudioSourcePoolObject* object = Start(clip, options, volumeScale, priority);
  if (!object) return nullptr;
  object->source_->Play();
  object->parent_ = parent;  // followed from the next late update on
  return object;
}

IAudioSourcePoolObject* AudioSourcePoolManager::PlayClip2D(const std::shared_ptr<engine::AudioClip>& clip, float volume,
                                                           float pitch) {
  // Spatial blend 0 makes the sound 2D, so the origin passed below has no bearing on how it is
  // heard. Its priority 0 lets it take over any playing sound when the pool is full.
  const AudioSourceOptions options(volume, pitch, 0.0f, 0.0f, false, false, true, nullptr);
  return PlayClip(clip, engine::Vector3(0, 0, 0), options, 1.0f, 0);
}

void AudioSourcePoolManager::UpdateObject(AudioSourcePoolObject& object, float deltaTime) {
  // Once the parent is gone the ref gives null and the sound stays at the last position.
  if (engine::Transform* parent = object.parent_.Get()) object.transform_->SetPosition(parent->position());
  engine::AudioSource* s = object.source_;
  if (object.fadingOut_) {
    // The infinite speed has its own branch because infinity times a deltaTime of 0 is NaN.
    // Otherwise a volume of 0.8 at speed 0.4 becomes 0.6 after half a second.
    const float volume =
        std::isinf(object.fadeOutSpeed_) ? 0.0f : std::max(0.0f, s->volume() - object.fadeOutSpeed_ * deltaTime);
    s->SetVolume(volume);
    // The volume is never negative here, so this holds only at exactly 0. The stop then makes the
    // check below give the source back in the same update.
    if (volume < std::numeric_limits<float>::denorm_min()) s->Stop();
  }
  // A clip that ran out, a source stopped from outside and a disabled one all return to the pool
  // here. A looping sound stays until something stops it.
  if (!s->isPlaying() || !s->enabled()) object.Despawn();
}

void AudioSourcePoolManager::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  // Walks from the back, so erasing the current entry does not move those still to be visited.
  for (std::size_t i = spawned_.size(); i-- > 0;) {
    if (i >= spawned_.size()) continue;  // a handler gave back more than one
    UpdateObject(*spawned_[i], dt);
  }
}

}  // namespace AudioSourcePooling

KORVANE_DEFINE_TYPE(AudioSourcePooling::AudioSourcePoolManager)
