#pragma once
// The profile of a computer-driven character that poses as a player (the match's fill-ins,
// the hub's visitors), and the steps both rules share to make one: borrow a real account from
// the master (5029) with its clan record (6016) or invent one, dress it, and spawn it from
// its template as a player record on every peer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvane {

class GameRule;
class PlayerClanData;
class PlayerData;
class PlayerInventoryData;
class PlayerInventoryDataList;
class PlayerProperties;
class RestData;

struct FillInProfile {
  std::uint8_t characterType = 1;
  std::string name;
  std::uint32_t level = 1;
  std::uint8_t country = 0;
  std::shared_ptr<const PlayerInventoryData> loadout;
  std::shared_ptr<const RestData> restData;
  std::shared_ptr<const PlayerClanData> clan;
  bool invented = true;
};

namespace FillIns {

// A level from 1 to 4, any country value (None included), a character type from 1 to 4.
std::uint32_t RandomLevel();
std::uint8_t RandomCountry();
std::uint8_t RandomCharacterType();
// A name of the list that nobody in the match wears, while the list has one (the boards and
// the score records know a player by name); else any of the list; "Unknown" without a list.
std::string RandomName(const std::vector<std::string>& nameList);
// The weighted pick of the list's presets; null without a list or a preset.
std::shared_ptr<PlayerInventoryData> RandomPreset(const PlayerInventoryDataList* list);
// A loadout drawn from what `borrowed` owns once the preset's primary weapon, helmet, vest,
// skin and full skin (and, with `ownPresetSecondary`, its secondary weapon) are added at level
// 0 and the character's defaults are fixed in; then passed through the list's randomizer.
// Without an owned inventory, the preset itself. Throws std::runtime_error without a preset.
std::shared_ptr<PlayerInventoryData> LoadoutFromOwned(const PlayerData& borrowed,
                                                      std::shared_ptr<PlayerInventoryData> preset,
                                                      const PlayerInventoryDataList* list, bool ownPresetSecondary);

// The borrowable part of a master's record: none without a record or a name, or when a
// player record of the match already wears that name (exact comparison). The character type
// is clamped to 1..4; the loadout is left to the caller.
std::optional<FillInProfile> Borrowable(const PlayerData* data);

// The master's random account of at least `minLevel` (5029), then, for `ask` holding a
// borrowed profile, its owner's clan record (6016; none on failure). `alive` false drops a
// late answer (its rule is gone).
void RequestRandomAccount(std::int32_t minLevel, std::function<bool()> alive,
                          std::function<void(std::shared_ptr<PlayerData>)> answer);
void RequestClan(FillInProfile profile, std::function<bool()> alive, std::function<void(FillInProfile)> done);

// The male template for character types other than 2 and 4.
const std::string& TemplateFor(std::uint8_t characterType, const std::string& male, const std::string& female);

// Creates the template at the rule's spawn point of `team`, fills its record in the order the
// peers expect (fake, invented, name, type, team, level, country, loadout, clan, ladder rank,
// rest record), hands it to the rule and spawns it on the network. Throws
// std::runtime_error for a template that is missing or carries no PlayerProperties.
PlayerProperties* Spawn(GameRule& rule, const FillInProfile& profile, const std::string& templateId,
                        std::uint8_t team);

}  // namespace FillIns
}  // namespace Korvane
