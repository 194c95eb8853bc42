/*
 * Picks the variant at Start or when the spawn state is first written, whichever comes first; a
 * receiving copy applies the index it reads instead.
 */
#include "gameserver/replication/network_variation.h"

#include "engine/core/random.h"

namespace Korvane {

void NetworkVariation::Variation::SetActive(bool active) const {
  for (const auto& ref : objects)
    if (engine::GameObject* object = ref.Get()) object->SetActive(active);
}

void NetworkVariation::Initialize() {
  if (initialized) return;
  if (hasAuthority()) ApplyVariation(engine::Random::Range(0, static_cast<int>(variations.size())));
  initialized = true;
}

void NetworkVariation::ApplyVariation(int index) {
  const auto value = static_cast<std::int8_t>(index);
  if (value < 0) return;
  variationIndex = value;
  // The others go off before the chosen one comes on, so an object listed in two variants ends up
  // active if either is chosen.
  for (std::size_t i = 0; i < variations.size(); ++i)
    if (static_cast<int>(i) != value) variations[i].SetActive(false);
  if (static_cast<std::size_t>(value) < variations.size()) variations[static_cast<std::size_t>(value)].SetActive(true);
}

bool NetworkVariation::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  if (!initialState) return false;
  // The spawn state can be written before Start has run; without this call it would carry -1.
  Initialize();
  writer.Write(variationIndex);
  return true;
}

void NetworkVariation::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  if (!initialState) return;
  const std::int8_t index = reader.ReadSByte();
  // A failed read leaves initialized unset and the variants as they were.
  if (reader.Failed()) return;
  ApplyVariation(index);
  // The server's choice is this copy's: a client that owns the object must not pick again
  // when it starts.
  initialized = true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::NetworkVariation)
