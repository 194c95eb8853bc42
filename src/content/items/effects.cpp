/*
 * Reads the sound and medal pop-up records, base item fields first, and picks a sound's audio
 * entry by index.
 */
#include "content/items/effects.h"

#include <algorithm>

#include "content/items/content_reader.h"
#include "content/items/databases.h"

namespace Korvane {

const SoundItem::Audio* SoundItem::GetAudio(int index) const {
  if (audioList.empty()) return nullptr;
  // With three entries, index -1 gives entry 0 and index 7 gives entry 2. The empty check has to
  // come first: a count of 0 would make the upper bound -1, below the lower one, which std::clamp
  // does not allow.
  return &audioList[static_cast<std::size_t>(std::clamp(index, 0, GetAudioCount() - 1))];
}

void ReadRecord(ObjectReader& r, AudioSourceOptions& v) {
  r("volume", v.volume)("pitch", v.pitch)("spatialBlend", v.spatialBlend)("minDistance", v.minDistance)(
      "maxDistance", v.maxDistance)("loop", v.loop);
}

void ReadRecord(ObjectReader& r, SoundItem::Audio& v) {
  r("audioClip", v.audioClip)("audioSourceOptions", v.audioSourceOptions);
}

void SoundItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("audioList", audioList);
}

void MedalFeedItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("feedTemplate", feedTemplate)("sound", sound)("duration", duration);
}

}  // namespace Korvane
