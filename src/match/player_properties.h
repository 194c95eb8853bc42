#pragma once
// PlayerProperties: the networked record of one player (human or fill-in) in a match: who
// the player is, its team, what it carries, its score record and its ladder rank. The
// server fills it at spawn and replicates it with a full record and a change record whose
// first byte (the mask) says which parts follow:
//   1 level, 2 team, 8 loadout, 4 score, 16 ladder rank, 32 enhancement items
// written in that order (the loadout before the score). The full record carries no rank;
// a rank set before it follows in the next change record. Writing a full record for a new
// observer leaves the pending parts pending, so the other observers still get them.
//
// Message 15000 (client to server): the object's netId, then the loadout; honoured only for
// an object the sender owns, dropped silently otherwise. Where the server holds what the
// player owns (the record its admission checked), a loadout with a piece the player does not
// own, or owns at a lower level, is ignored (logged: a purchase made since the admission is
// not in that record, so an honest client can send one).
// Only a spawn that came without the player's record (the phone's own games) takes the
// loadout unchecked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "character/equipment/equipment.h"
#include "character/player/player_record.h"
#include "engine/core/event.h"
#include "engine/net/network_behaviour.h"
#include "match/player_records.h"
#include "match/score_data.h"

namespace Korvane {

class GameRule;
class InventoryData;
class RestData;
class EnhancementItem;
class Unit;

// What mounts a loadout on the soldier's body and carries it on the wire; comes with the
// player template (the equipment module fills it). Without one, no loadout travels.
class IPlayerEquipmentHandler {
 public:
  virtual ~IPlayerEquipmentHandler() = default;
  virtual void WriteLoadout(engine::NetworkWriter& writer, const PlayerInventoryData& loadout) const = 0;
  // Fails the reader on bad bytes.
  virtual void ReadLoadout(engine::NetworkReader& reader, PlayerInventoryData& loadout) const = 0;
  virtual void RefreshEquipment(const PlayerInventoryData& /*loadout*/) {}
};

// Applies a body type to the soldier; comes with the player template.
class ICharacterTypeHandler {
 public:
  virtual ~ICharacterTypeHandler() = default;
  virtual void ApplyCharacterType(std::uint8_t characterType) = 0;
};

// Its country is the one the worn equipment's country-specific materials follow.
class PlayerProperties : public engine::NetworkBehaviour, public IPlayerCountry, public IPlayerProperties {
  KORVANE_DECLARE_TYPE(PlayerProperties, engine::NetworkBehaviour, "Korvane.PlayerProperties")

 public:
  static constexpr std::int16_t kSynchronizeInventoryDataMsgType = 15000;
  static constexpr std::uint32_t kMaxEnhancementItems = 256;
  static constexpr std::size_t kMaxNameBytes = 64;

  enum Mask : std::uint8_t {
    LevelPart = 1,
    TeamPart = 2,
    ScorePart = 4,
    LoadoutPart = 8,
    LadderRankPart = 16,
    EnhancementPart = 32,
  };

  // The local player's own record, null when none.
  static PlayerProperties* mine();
  // The local player's team; 0 without a record of its own.
  static std::uint8_t mineTeamID() {
    const PlayerProperties* own = mine();
    return own ? own->teamID() : 0;
  }
  // Every live record, in creation order.
  static const std::vector<PlayerProperties*>& playerPropertiesList();
  // Raised with the local player's record when it starts.
  static engine::Event<PlayerProperties&>& onObtainAuthoritativePlayerProperties();
  // The server's handler of message 15000 (installed when a record is created; installing
  // it again is harmless).
  static void RegisterServerHandler();

  engine::Event<std::uint8_t> onTeamIdChanged;

  // ---- read access
  const std::string& playerName() const { return playerName_; }
  std::uint8_t characterType() const { return characterType_; }
  std::uint8_t teamID() const { return teamID_; }
  std::uint32_t level() const { return level_; }
  std::uint8_t country() const { return country_; }
  Country GetCountry() const override { return static_cast<Country>(country_); }
  // The soldier's view of the record.
  std::int8_t soldierTeamID() const override { return static_cast<std::int8_t>(teamID_); }
  std::string soldierName() const override { return playerName_; }
  int soldierCharacterType() const override { return characterType_; }
  std::uint32_t ladderRank() const { return ladderRank_; }
  const std::shared_ptr<const PlayerInventoryData>& playerInventoryData() const { return inventory_; }
  const std::vector<const EnhancementItem*>& enhancementItems() const { return enhancementItems_; }
  // The identifiers as they travel (an identifier the item database does not know is kept
  // here but not among enhancementItems).
  const std::vector<std::uint32_t>& enhancementItemIds() const { return enhancementItemIds_; }
  const std::shared_ptr<const PlayerClanData>& playerClanData() const { return clan_; }
  const std::shared_ptr<const RestData>& restData() const { return restData_; }
  ScoreData* scoreData() const { return scoreData_.get(); }
  bool hasScoreData() const { return scoreData_ != nullptr; }
  bool isFake() const { return isFake_; }
  bool isFakeData() const { return isFakeData_; }
  Unit* unit() const { return unit_; }
  // The unit the player plays: the one the record names, else the soldier on its own object.
  Unit* playerUnit() const;
  engine::NetworkIdentity* networkIdentity() const { return netIdentity(); }

  // ---- server-only setters (nothing where no server runs)
  void SetPlayerName(const std::string& value);
  void SetCountry(std::uint8_t value);
  void SetPlayerClanData(std::shared_ptr<const PlayerClanData> value);
  void SetPlayerRestData(std::shared_ptr<const RestData> value);
  void SetIsFake(bool value);
  void SetIsFakeData(bool value);
  void SetCharacterType(std::uint8_t value);
  void SetLevel(std::uint32_t value);
  void SetTeamID(std::uint8_t value);
  void SetLadderRank(std::uint32_t value);
  void SetEnhancementItems(const std::vector<const EnhancementItem*>& items);
  void SetPlayerInventoryData(std::shared_ptr<const PlayerInventoryData> data);
  // Server: what the player owns, against which its loadout updates are checked.
  void SetOwnedInventory(std::shared_ptr<const InventoryData> owned) { ownedInventory_ = std::move(owned); }
  const InventoryData* ownedInventory() const { return ownedInventory_.get(); }
  // A random rank of 0 to 2 on a spawned game server (the ranked standing is not asked for
  // yet); nothing elsewhere.
  void RefreshLadderRank();
  // Client: sends message 15000 with this loadout for this object.
  void RefreshInventoryData(const PlayerInventoryData& loadout);

  // ---- wiring by the soldier's modules
  void SetUnit(Unit* unit) { unit_ = unit; }
  void SetEquipmentHandler(IPlayerEquipmentHandler* handler) { equipmentHandler_ = handler; }
  void SetCharacterTypeHandler(ICharacterTypeHandler* handler) { characterTypeHandler_ = handler; }
  void ApplyCharacterType();

  // Builds the record's score record from the rule and registers it.
  void RegisterPlayerScoreData(GameRule& gameRule);

  // ---- networking
  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  void OnStartServer() override;
  void OnStartLocalPlayer() override;

  static std::uint8_t EncodeStates(bool level, bool team, bool score, bool loadout, bool ladderRank,
                                   bool enhancement);

  static constexpr std::uint32_t kDirtyBit = 1u << 1;

  PlayerProperties() = default;
  ~PlayerProperties() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool ServerActive() const;
  void MarkDirty() { SetDirtyBit(kDirtyBit); }
  void WriteEnhancementItems(engine::NetworkWriter& writer) const;
  void Unregister();
  void RefreshBoard() const;

  std::string playerName_;
  std::uint8_t characterType_ = 0;
  std::uint8_t teamID_ = 0;
  std::uint32_t level_ = 0;
  std::uint8_t country_ = 0;
  std::uint32_t ladderRank_ = 0;
  std::shared_ptr<const PlayerInventoryData> inventory_;
  std::shared_ptr<const InventoryData> ownedInventory_;
  std::vector<const EnhancementItem*> enhancementItems_;
  std::vector<std::uint32_t> enhancementItemIds_;
  std::shared_ptr<const PlayerClanData> clan_;
  std::shared_ptr<const RestData> restData_;
  std::unique_ptr<ScoreData> scoreData_;
  bool isFake_ = false;
  bool isFakeData_ = false;
  bool isLadderRankDirty_ = false;
  bool isLevelDirty_ = false;
  bool isTeamIdDirty_ = false;
  bool isInventoryDataDirty_ = false;
  bool isEnhancementItemsDirty_ = false;
  bool registered_ = false;
  Unit* unit_ = nullptr;
  IPlayerEquipmentHandler* equipmentHandler_ = nullptr;
  ICharacterTypeHandler* characterTypeHandler_ = nullptr;
};

}  // namespace Korvane
