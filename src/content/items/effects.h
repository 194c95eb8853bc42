#pragma once
// The records of the effect database: sounds and medal pop-ups.

#include <cstdint>
#include <vector>

#include "content/items/item.h"

namespace Korvane {

// The source settings a sound entry plays with.
struct AudioSourceOptions {
  float volume = 1;
  float pitch = 1;
  float spatialBlend = 0;
  float minDistance = 1;
  float maxDistance = 500;
  bool loop = false;
};

class SoundItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(SoundItem, "Korvane.SoundItem")
  struct Audio {
    ItemSystem::BundleAssetReference audioClip;
    AudioSourceOptions audioSourceOptions;
  };
  std::vector<Audio> audioList;

  int GetAudioCount() const { return static_cast<int>(audioList.size()); }
  // Null when the list is empty, else the entry at index clamped into the list.
  const Audio* GetAudio(int index) const;
  void ReadFields(ObjectReader& r) override;
};

class MedalFeedItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(MedalFeedItem, "Korvane.MedalFeedItem")
  ItemSystem::BundleAssetReference feedTemplate;
  ItemSystem::ItemRef<SoundItem> sound;
  float duration = 1;
  void ReadFields(ObjectReader& r) override;
};

}  // namespace Korvane
