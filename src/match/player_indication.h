#pragma once
// A player's label on the match HUD (its name, ladder badge and clan), asked of the HUD's
// maker when the player's object first runs on a phone and given back when it goes; the
// badge and clan follow the player's record. Main thread only.

#include <cstdint>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

class PlayerClanData;
class PlayerProperties;

class PlayerIndication final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayerIndication, engine::Behaviour, "Korvane.PlayerIndication")

 public:
  engine::Ref<PlayerProperties> playerProperties;  // none: the record on this object
  std::uint32_t lastLadderRank = 0;
  std::shared_ptr<const PlayerClanData> lastClanData;

  engine::Component* unitIndicatorInstance() const { return unitIndicatorInstance_.Get(); }
  void TryCreateIndicator();
  void TryDestroyIndicator();
  void SetLadderRank(std::uint32_t ladderRank);
  void SetClan(std::shared_ptr<const PlayerClanData> clanData);

  static void DeclareFields(engine::Fields<PlayerIndication>& f) {
    f.Field("playerProperties", &PlayerIndication::playerProperties);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Component> unitIndicatorInstance_;
};

}  // namespace Korvane
