/*
 * Asks the HUD's maker for one label per player and keeps its rank and clan in step with the
 * player's record. Start tries first, and Update tries again until a maker, an active client and
 * the player's unit are there. After that Update compares the record with the last values sent.
 */
#include "match/player_indication.h"

#include "character/player/unit.h"
#include "character/player/unit_indication.h"
#include "engine/core/game_object.h"
#include "match/player_properties.h"

namespace Korvane {

void PlayerIndication::Start() { TryCreateIndicator(); }

void PlayerIndication::OnDestroy() { TryDestroyIndicator(); }

void PlayerIndication::TryCreateIndicator() {
  IUnitIndicationMaker* maker = UnitIndicationMaker();
  if (!maker || unitIndicatorInstance_ || !MatchClientActive()) return;
  if (!playerProperties) playerProperties = engine::Ref<PlayerProperties>(GetComponent<PlayerProperties>());
  PlayerProperties* props = playerProperties.Get();
  Unit* unit = props ? props->playerUnit() : nullptr;
  if (!unit) return;
  unitIndicatorInstance_ = engine::Ref<engine::Component>(maker->MakeUnitLabel(*unit, *transform()));
  if (!unitIndicatorInstance_) return;
  // Sent at once, since Update would see no change in a rank of 0 or a null clan.
  SetLadderRank(props->ladderRank());
  SetClan(props->playerClanData());
}

void PlayerIndication::TryDestroyIndicator() {
  engine::Component* made = unitIndicatorInstance_.Get();
  // Cleared first, so a second call does nothing.
  unitIndicatorInstance_ = {};
  if (!made) return;
  if (IUnitIndicationMaker* maker = UnitIndicationMaker()) maker->DestroyIndicator(*made);
}

void PlayerIndication::SetLadderRank(std::uint32_t ladderRank) {
  engine::Component* label = unitIndicatorInstance_.Get();
  IUnitIndicationMaker* maker = UnitIndicationMaker();
  if (!label || !maker) return;
  maker->SetupLadderRank(*label, ladderRank);
  // Noted only once the maker has it, so Update retries a skipped call.
  lastLadderRank = ladderRank;
}

void PlayerIndication::SetClan(std::shared_ptr<const PlayerClanData> clanData) {
  engine::Component* label = unitIndicatorInstance_.Get();
  IUnitIndicationMaker* maker = UnitIndicationMaker();
  if (!label || !maker) return;
  maker->SetupClan(*label, clanData.get());
  lastClanData = std::move(clanData);
}

void PlayerIndication::Update() {
  if (!unitIndicatorInstance_) {
    if (UnitIndicationMaker()) TryCreateIndicator();
    return;
  }
  const PlayerProperties* props = playerProperties.Get();
  if (!props || !MatchClientActive()) return;
  if (props->ladderRank() != lastLadderRank) SetLadderRank(props->ladderRank());
  // Compares pointers: a new record with equal contents is sent again.
  if (props->playerClanData() != lastClanData) SetClan(props->playerClanData());
}

}  // namespace Korvane
