#pragma once
// NetworkVariation: one of several visual variants of a networked scene object, chosen at
// random by the side with authority and shown alike on every client, late joiners included.
// Choosing a variant activates its objects and deactivates every other variant's. The
// choice travels once, as one signed byte in the spawn state (-1: none chosen), and never
// changes afterwards.

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/net/network_behaviour.h"

namespace Korvane {

class NetworkVariation final : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(NetworkVariation, engine::NetworkBehaviour, "Korvane.NetworkVariation")

 public:
  struct Variation {
    std::vector<engine::Ref<engine::GameObject>> objects;
    void SetActive(bool active) const;
    static void DeclareFields(engine::Fields<Variation>& f) { f.Field("objects", &Variation::objects); }
  };

  std::vector<Variation> variations;
  std::int8_t variationIndex = -1;
  bool initialized = false;

  // Once: with authority, picks a variant uniformly and applies it.
  void Initialize();
  // A negative index is ignored; one past the last variant leaves every variant off.
  void ApplyVariation(int index);

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  float GetNetworkSendInterval() const override { return 0; }

  static void DeclareFields(engine::Fields<NetworkVariation>& f) { f.Field("variations", &NetworkVariation::variations); }

 protected:
  void Start() override { Initialize(); }
};

}  // namespace Korvane
