/*
 * Holds what a match knows of one player and copies it from the server to the clients. On the
 * server, the setters of the parts that change during play store the value, raise that part's flag
 * and mark the object dirty. OnSerialize then writes either a full record or a change record led
 * by a mask, and OnDeserialize reads the same order on a client. A client asks for a new loadout
 * through RefreshInventoryData; the message handler checks it and passes it to the server's
 * setter. Score records come from the game rule and are shared with the ScoreManager by raw
 * pointer, so they are unregistered before they go.
 */
#include "match/player_properties.h"

#include <algorithm>
#include <string>

#include "character/player/unit.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/master_operations.h"
#include "match/name_label_billboard.h"
#include "match/player_indication.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// Raw pointers: Unregister takes a player out before its object is gone.
engine::WorldLocal<std::vector<PlayerProperties*>> registrySlot;
engine::WorldLocal<engine::Ref<PlayerProperties>> mineSlot;
engine::WorldLocal<engine::Event<PlayerProperties&>> obtainedSlot;

// Message 15000: a client's new loadout for its own player.
void OnSynchronizeInventoryData(engine::NetworkMessage& msg) {
  engine::NetworkReader& r = *msg.reader;
  // The same order as RefreshInventoryData writes: the object's id, then the loadout.
  const std::uint32_t netId = r.ReadPackedUInt32();
  PlayerInventoryData loadout;
  loadout.Deserialize(r);
  if (r.Failed()) {
    engine::NetworkServer::RefuseMessage(msg.conn, "a loadout update that does not read");
    return;
  }
  // Another player's object, or none: dropped silently (an honest client may race a
  // respawn or a leave).
  if (!msg.conn || !msg.conn->clientOwnedObjects().count(netId)) return;
  engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(netId);
  auto* props = identity ? identity->GetComponent<PlayerProperties>() : nullptr;
  if (!props) return;
  // One piece outside the owned inventory drops the whole update, and the present loadout stays.
  if (const InventoryData* owned = props->ownedInventory(); owned && !loadout.IsOwnedIn(*owned)) {
    engine::Debug::LogWarning("A loadout update with a piece the player does not own is ignored (connection " +
                              std::to_string(msg.conn->connectionId) + ")");
    return;
  }
  // The setter also refreshes the equipment and marks the loadout dirty, which is how the other
  // clients get it.
  props->SetPlayerInventoryData(std::make_shared<PlayerInventoryData>(std::move(loadout)));
}

// Ids that are unknown or name another kind of item are skipped, so the result can be shorter than
// the list: of ids 7 and 9 with 9 unknown, one item comes back. Without a database it is empty.
std::vector<const EnhancementItem*> LookUpEnhancements(const std::vector<std::uint32_t>& ids) {
  std::vector<const EnhancementItem*> items;
  const ItemDatabase* database = ItemDatabase::instance();
  if (!database) return items;
  for (std::uint32_t id : ids)
    if (const auto* item = dynamic_cast<const EnhancementItem*>(database->GetItemByID(id))) items.push_back(item);
  return items;
}

bool ReadEnhancementIds(engine::NetworkReader& r, std::vector<std::uint32_t>& ids) {
  const std::uint32_t count = r.ReadPackedUInt32();
  if (r.Failed()) return false;
  // Checked before the resize, so that a bad count from the wire cannot ask for a huge allocation.
  if (count > PlayerProperties::kMaxEnhancementItems) {
    r.Fail("too many enhancement items");
    return false;
  }
  ids.resize(count);
  for (auto& id : ids) id = r.ReadPackedUInt32();
  return !r.Failed();
}

}  // namespace

PlayerProperties* PlayerProperties::mine() { return mineSlot.Get().Get(); }

// Falls back to a component lookup while no unit has been noted.
Unit* PlayerProperties::playerUnit() const {
  if (unit_) return unit_;
  return gameObject()->GetComponent<Unit>();
}
const std::vector<PlayerProperties*>& PlayerProperties::playerPropertiesList() { return registrySlot.Get(); }
engine::Event<PlayerProperties&>& PlayerProperties::onObtainAuthoritativePlayerProperties() {
  return obtainedSlot.Get();
}

void PlayerProperties::RegisterServerHandler() {
  engine::NetworkServer::RegisterHandler(kSynchronizeInventoryDataMsgType, OnSynchronizeInventoryData);
}

// Builds the mask that leads a change record, one bit per part; with level and score changed it is
// LevelPart | ScorePart. The bits don't set the order of the parts, which OnSerialize does.
std::uint8_t PlayerProperties::EncodeStates(bool level, bool team, bool score, bool loadout, bool ladderRank,
                                            bool enhancement) {
  return static_cast<std::uint8_t>((level ? LevelPart : 0) | (team ? TeamPart : 0) | (score ? ScorePart : 0) |
                                   (loadout ? LoadoutPart : 0) | (ladderRank ? LadderRankPart : 0) |
                                   (enhancement ? EnhancementPart : 0));
}

// ---- life

void PlayerProperties::Awake() {
  registrySlot.Get().push_back(this);
  registered_ = true;
  if (engine::NetworkServer::active()) RegisterServerHandler();
}

PlayerProperties::~PlayerProperties() { Unregister(); }

void PlayerProperties::OnDestroy() { Unregister(); }

// Reached from both OnDestroy and the destructor; the flag makes the second call do nothing.
void PlayerProperties::Unregister() {
  if (!registered_) return;
  registered_ = false;
  auto& registry = registrySlot.Get();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
  // The ScoreManager holds a raw pointer to this record, so it must let go before the record is
  // freed with the player.
  if (scoreData_) {
    if (ScoreManager* scores = ScoreManager::instance()) {
      scores->UnregisterPlayerScoreData(scoreData_.get());
      scores->RefreshScoreBoard();
    }
  }
  auto& mine = mineSlot.Get();
  // Only the local player's own object empties the slot; another player leaving doesn't touch it.
  if (mine.Get() == this) mine = nullptr;
}

void PlayerProperties::OnStartServer() {
  if (GameManager* manager = GameManager::instance()) {
    // The rule may be ready only later, when this player may have left; the reference then gives
    // null and the callback does nothing.
    engine::Ref<PlayerProperties> self(this);
    manager->RegisterOnGameRuleInitializedEvent([self](GameRule& rule) {
      if (PlayerProperties* props = self.Get()) props->RegisterPlayerScoreData(rule);
    });
  }
}

void PlayerProperties::OnStartLocalPlayer() {
  // Set before the event, so that listeners can already use mine().
  mineSlot.Get() = this;
  onObtainAuthoritativePlayerProperties().Invoke(*this);
}

void PlayerProperties::RegisterPlayerScoreData(GameRule& gameRule) {
  // A player gets one score record; a second call keeps the first and its counts.
  if (scoreData_) return;
  scoreData_ = gameRule.CreateScoreData(*this);
  ScoreManager* scores = ScoreManager::instance();
  if (!scoreData_ || !scores) return;
  // The owner is set before the record is registered and the board refreshed, so neither step
  // meets a record without a player.
  scoreData_->SetPlayerProps(this);
  scores->RegisterPlayerScoreData(scoreData_.get());
  scores->RefreshScoreBoard();
}

// Writing a full record raises the rank's flag but marks nothing dirty, so this asks for the
// change record that carries it. While other dirty bits are pending, a record is due anyway and
// the rank goes with it.
void PlayerProperties::Update() {
  // A rank that arrived after the full record still goes out.
  if (isLadderRankDirty_ && syncVarDirtyBits() == 0) MarkDirty();
}

void PlayerProperties::RefreshBoard() const {
  if (ScoreManager* scores = ScoreManager::instance()) scores->RefreshScoreBoard();
}

// ---- setters

bool PlayerProperties::ServerActive() const { return engine::NetworkServer::active(); }

// On a client this and the other setters do nothing. Name, country, clan and character type have
// no part in the change record: set after a client has had its full record, they don't reach that
// client.
void PlayerProperties::SetPlayerName(const std::string& value) {
  if (ServerActive()) playerName_ = value;
}
void PlayerProperties::SetCountry(std::uint8_t value) {
  if (ServerActive()) country_ = value;
}
void PlayerProperties::SetPlayerClanData(std::shared_ptr<const PlayerClanData> value) {
  if (ServerActive()) clan_ = std::move(value);
}
void PlayerProperties::SetPlayerRestData(std::shared_ptr<const RestData> value) {
  if (ServerActive()) restData_ = std::move(value);
}
void PlayerProperties::SetIsFake(bool value) {
  if (ServerActive()) isFake_ = value;
}
void PlayerProperties::SetIsFakeData(bool value) {
  if (ServerActive()) isFakeData_ = value;
}
void PlayerProperties::SetCharacterType(std::uint8_t value) {
  if (!ServerActive()) return;
  characterType_ = value;
  // The server applies the type here, as OnDeserialize returns early on it; clients apply it on
  // reading the full record.
  ApplyCharacterType();
}
void PlayerProperties::SetLevel(std::uint32_t value) {
  if (!ServerActive()) return;
  level_ = value;
  // Both steps are needed: the flag picks the part to write, and MarkDirty gets a record sent at
  // all.
  isLevelDirty_ = true;
  MarkDirty();
}
void PlayerProperties::SetTeamID(std::uint8_t value) {
  if (!ServerActive()) return;
  teamID_ = value;
  isTeamIdDirty_ = true;
  MarkDirty();
}
void PlayerProperties::SetLadderRank(std::uint32_t value) {
  if (!ServerActive()) return;
  ladderRank_ = value;
  isLadderRankDirty_ = true;
  MarkDirty();
}
void PlayerProperties::SetEnhancementItems(const std::vector<const EnhancementItem*>& items) {
  if (!ServerActive()) return;
  enhancementItems_ = items;
  // The ids are what goes over the wire; they are rebuilt with the items so that the two lists
  // agree. Null items get no id.
  enhancementItemIds_.clear();
  for (const auto* item : items)
    if (item) enhancementItemIds_.push_back(item->GetID());
  isEnhancementItemsDirty_ = true;
  MarkDirty();
}
void PlayerProperties::SetPlayerInventoryData(std::shared_ptr<const PlayerInventoryData> data) {
  if (!ServerActive()) return;
  inventory_ = std::move(data);
  // Null data is accepted: the equipment is left as it is, and an empty loadout is written to the
  // clients.
  if (equipmentHandler_ && inventory_) equipmentHandler_->RefreshEquipment(*inventory_);
  isInventoryDataDirty_ = true;
  MarkDirty();
}

void PlayerProperties::RefreshLadderRank() {
  if (!ServerActive() || !GameManager::IsSpawnedGameServer()) return;
  const std::string& season = GameManager::serverSettings().serverRankedBattleSeasonIdentifier;
  // Without a real account or a season there is no place to look up, so a random rank is given and
  // no request is sent.
  if (isFakeData_ || playerName_.empty() || season.empty()) {
    SetLadderRank(static_cast<std::uint32_t>(engine::Random::Range(0, 3)));
    return;
  }
  // The ladder of the season running when the question went out, whatever runs when the
  // answer comes.
  const BattleSettings* battle = BattleSettings::instance();
  const RankedBattleSeason* noted = battle ? battle->currentRankedBattleSeason.get() : nullptr;
  engine::Ref<PlayerProperties> self(this);
  MatchMasterOperations::GetPlayerBattleRankingDataInfo(
      season, playerName_, [self, noted](bool isSuccessful, std::uint32_t rank, std::uint32_t total) {
        PlayerProperties* alive = self.Get();
        // A failed answer, or a player gone in the meantime, leaves the rank unchanged.
        if (!isSuccessful || !alive || !noted) return;
        alive->SetLadderRank(static_cast<std::uint32_t>(noted->GetLadderRank(rank, total)));
      });
}

// Only sends the wish: this client's copy changes when the server's change record comes back with
// the loadout. Without a ready connection the wish is dropped.
void PlayerProperties::RefreshInventoryData(const PlayerInventoryData& loadout) {
  engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
  if (!conn) return;
  engine::NetworkWriter w;
  w.StartMessage(kSynchronizeInventoryDataMsgType);
  w.WritePackedUInt32(netId());
  loadout.Serialize(w);
  w.FinishMessage();
  conn->SendBytes(w.ToArray(), 0);
}

void PlayerProperties::ApplyCharacterType() {
  if (characterTypeHandler_) characterTypeHandler_->ApplyCharacterType(characterType_);
}

// ---- replication

void PlayerProperties::WriteEnhancementItems(engine::NetworkWriter& writer) const {
  // The count goes first for ReadEnhancementIds, which fails the record above
  // kMaxEnhancementItems; the list must stay within that limit.
  writer.WritePackedUInt32(static_cast<std::uint32_t>(enhancementItemIds_.size()));
  for (std::uint32_t id : enhancementItemIds_) writer.WritePackedUInt32(id);
}

// The order of writes here is the wire format: a field added or moved must change in OnDeserialize
// too, in the same place.
bool PlayerProperties::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  if (initialState) {
    writer.Write(playerName_);
    writer.Write(characterType_);
    writer.WritePackedUInt32(level_);
    writer.Write(country_);
    writer.Write(teamID_);
    // No flag tells whether a loadout follows, so both ends must agree on having an equipment
    // handler; otherwise the fields after it are misread.
    if (equipmentHandler_) equipmentHandler_->WriteLoadout(writer, inventory_ ? *inventory_ : PlayerInventoryData{});
    if (clan_) {
      writer.WritePackedUInt32(1);
      clan_->Serialize(writer);
    } else {
      writer.WritePackedUInt32(0);
    }
    // On the wire 0 stands for no score record, so a record whose own id is 0 is left out as well.
    if (scoreData_ && scoreData_->ScoreDataID() != 0) {
      writer.WritePackedUInt32(scoreData_->ScoreDataID());
      scoreData_->Serialize(writer);
    } else {
      writer.WritePackedUInt32(0);
    }
    WriteEnhancementItems(writer);
    // A full record goes to one new observer; the others still wait for the pending parts,
    // so their flags stay. The rank is not in it: it follows in the next change record.
    if (ladderRank_ != 0) isLadderRankDirty_ = true;
    return true;
  }
  const bool score = scoreData_ && scoreData_->isDirty();
  // A client without an equipment handler fails on a loadout part, so a server without one doesn't
  // write it.
  const bool loadout = isInventoryDataDirty_ && equipmentHandler_;
  const std::uint8_t mask =
      EncodeStates(isLevelDirty_, isTeamIdDirty_, score, loadout, isLadderRankDirty_, isEnhancementItemsDirty_);
  // The mask tells the reader which parts follow. With team and rank changed, the record is the
  // mask, the team byte and the packed rank.
  writer.Write(mask);
  if (mask == 0) {
    ClearAllDirtyBits();
    return false;
  }
  if (mask & LevelPart) {
    writer.WritePackedUInt32(level_);
    isLevelDirty_ = false;
  }
  if (mask & TeamPart) {
    writer.Write(teamID_);
    isTeamIdDirty_ = false;
  }
  // The loadout comes before the score, as the reader expects.
  if (mask & LoadoutPart) {
    equipmentHandler_->WriteLoadout(writer, inventory_ ? *inventory_ : PlayerInventoryData{});
    isInventoryDataDirty_ = false;
  }
  if (mask & ScorePart) {
    scoreData_->Serialize(writer);
    // The score keeps its own dirty flag; left set, it would put the score in the next change
    // record too.
    scoreData_->ClearDirty();
  }
  if (mask & LadderRankPart) {
    writer.WritePackedUInt32(ladderRank_);
    isLadderRankDirty_ = false;
  }
  if (mask & EnhancementPart) {
    WriteEnhancementItems(writer);
    isEnhancementItemsDirty_ = false;
  }
  ClearAllDirtyBits();
  return true;
}

void PlayerProperties::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  // The server's own copy is the authority.
  if (isServer()) return;
  if (initialState) {
    // Read into locals first: a record that breaks off halfway then changes nothing of the player.
    std::string name = reader.ReadString();
    const std::uint8_t characterType = reader.ReadByte();
    const std::uint32_t level = reader.ReadPackedUInt32();
    const std::uint8_t country = reader.ReadByte();
    const std::uint8_t team = reader.ReadByte();
    auto loadout = std::make_shared<PlayerInventoryData>();
    if (equipmentHandler_ && !reader.Failed()) equipmentHandler_->ReadLoadout(reader, *loadout);
    std::shared_ptr<PlayerClanData> clan;
    const std::uint32_t clanFlag = reader.ReadPackedUInt32();
    // A flag other than 1 means no clan, and the player's clan becomes null.
    if (clanFlag == 1 && !reader.Failed()) {
      clan = std::make_shared<PlayerClanData>();
      clan->Deserialize(reader);
    }
    std::unique_ptr<ScoreData> score;
    const std::uint32_t scoreId = reader.ReadPackedUInt32();
    if (scoreId != 0 && !reader.Failed()) {
      score = ScoreDataFactory::CreateScoreData(scoreId);
      score->Deserialize(reader);
    }
    std::vector<std::uint32_t> enhancementIds;
    if (!reader.Failed()) ReadEnhancementIds(reader, enhancementIds);
    if (reader.Failed()) return;

    playerName_ = std::move(name);
    characterType_ = characterType;
    level_ = level;
    country_ = country;
    teamID_ = team;
    inventory_ = std::move(loadout);
    clan_ = std::move(clan);
    // A record without a score leaves the present one in place.
    if (score) {
      ScoreManager* scores = ScoreManager::instance();
      // The old record must leave the ScoreManager before the assignment below frees it.
      if (scoreData_ && scores) scores->UnregisterPlayerScoreData(scoreData_.get());
      // The server's counts are set aside because registering may change those in the new record;
      // they are put back afterwards.
      ScoreData counts;
      counts.CopyCountsFrom(*score);
      scoreData_ = std::move(score);
      scoreData_->SetPlayerProps(this);
      // Registered before its counts are taken: the server's counts win over a copy this
      // client kept of a player who left.
      if (scores) scores->RegisterPlayerScoreData(scoreData_.get());
      scoreData_->CopyCountsFrom(counts);
      if (scores) scores->RefreshScoreBoard();
    }
    enhancementItemIds_ = std::move(enhancementIds);
    // Each client finds the items in its own database; ids it doesn't know stay in the id list
    // only.
    enhancementItems_ = LookUpEnhancements(enhancementItemIds_);
    ApplyCharacterType();
    return;
  }

  const std::uint8_t mask = reader.ReadByte();
  if (reader.Failed()) return;
  // The locals start from the present values and take the parts named by the mask; as with the
  // full record, nothing is stored until the whole record has been read.
  std::uint32_t level = level_;
  std::uint8_t team = teamID_;
  std::shared_ptr<PlayerInventoryData> loadout;
  std::unique_ptr<ScoreData> score;
  std::uint32_t rank = ladderRank_;
  std::vector<std::uint32_t> enhancementIds;
  if (mask & LevelPart) level = reader.ReadPackedUInt32();
  if (mask & TeamPart) team = reader.ReadByte();
  if (mask & LoadoutPart) {
    // Only the handler can read a loadout, so without it the parts that follow could not be found
    // either.
    if (!equipmentHandler_) {
      reader.Fail("a loadout for a player without an equipment handler");
      return;
    }
    loadout = std::make_shared<PlayerInventoryData>();
    equipmentHandler_->ReadLoadout(reader, *loadout);
  }
  if (mask & ScorePart) {
    if (!scoreData_) {
      reader.Fail("a score for a player without a score record");
      return;
    }
    // Made from the same id as the present record, so that it reads the layout the server's record
    // wrote.
    score = ScoreDataFactory::CreateScoreData(scoreData_->ScoreDataID());
    if (!score) score = std::make_unique<ScoreData>();
    score->Deserialize(reader);
  }
  if (mask & LadderRankPart) rank = reader.ReadPackedUInt32();
  if (mask & EnhancementPart) ReadEnhancementIds(reader, enhancementIds);
  if (reader.Failed()) return;

  if (mask & LevelPart) level_ = level;
  if (mask & TeamPart) {
    // Stored before the board and the listeners run, so both see the new team. The event belongs
    // to change records; a full record sets the team without it.
    teamID_ = team;
    if (scoreData_) RefreshBoard();
    onTeamIdChanged.Invoke(team);
  }
  if (mask & LoadoutPart) {
    inventory_ = std::move(loadout);
    // The handler is there: a loadout part without one has already ended the read.
    equipmentHandler_->RefreshEquipment(*inventory_);
  }
  if (mask & ScorePart) {
    // The counts are copied into the present record instead of replacing it, so the pointer the
    // ScoreManager holds stays valid.
    scoreData_->CopyCountsFrom(*score);
    RefreshBoard();
  }
  // No event is raised for the rank; PlayerIndication notices it by comparing in its Update.
  if (mask & LadderRankPart) ladderRank_ = rank;
  if (mask & EnhancementPart) {
    enhancementItemIds_ = std::move(enhancementIds);
    enhancementItems_ = LookUpEnhancements(enhancementItemIds_);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerProperties)
// Beside the record's: every program that loads player templates knows the labels they carry.
KORVANE_DEFINE_TYPE(Korvane::PlayerIndication)
KORVANE_DEFINE_TYPE(Korvane::NameLabelBillboard)
