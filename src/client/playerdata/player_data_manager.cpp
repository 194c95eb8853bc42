#include "client/playerdata/player_data_manager.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

struct CacheState {
  PlayerData playerData = PlayerData::GuestData();
  UtcTime registerTime{};
  bool isInventoryDirty = false;
  engine::Event<> onLevelUp;
  engine::Event<> onLevelingDataUpdate;
  engine::Event<> onInventoryDataUpdate;
  engine::Event<> onCurrencyDataUpdate;
  engine::Event<> onVIPSubscriptionDataUpdate;
  engine::Event<> onRestDataUpdate;
};

engine::WorldLocal<CacheState>& Cache() {
  static engine::WorldLocal<CacheState> cache;
  return cache;
}

CacheState& State() { return Cache().Get(); }

}  // namespace

PlayerData& PlayerDataManager::playerData() { return State().playerData; }
UtcTime PlayerDataManager::registerTime() { return State().registerTime; }
void PlayerDataManager::SetRegisterTime(UtcTime time) { State().registerTime = time; }
bool PlayerDataManager::isInventoryDirty() { return State().isInventoryDirty; }
void PlayerDataManager::SetInventoryDirty(bool dirty) { State().isInventoryDirty = dirty; }

engine::Event<>& PlayerDataManager::onLevelUp() { return State().onLevelUp; }
engine::Event<>& PlayerDataManager::onLevelingDataUpdate() { return State().onLevelingDataUpdate; }
engine::Event<>& PlayerDataManager::onInventoryDataUpdate() { return State().onInventoryDataUpdate; }
engine::Event<>& PlayerDataManager::onCurrencyDataUpdate() { return State().onCurrencyDataUpdate; }
engine::Event<>& PlayerDataManager::onVIPSubscriptionDataUpdate() { return State().onVIPSubscriptionDataUpdate; }
engine::Event<>& PlayerDataManager::onRestDataUpdate() { return State().onRestDataUpdate; }

void PlayerDataManager::SetLevelingData(std::shared_ptr<LevelingData> levelingData) {
  CacheState& state = State();
  const std::uint32_t before = state.playerData.LevelingData->level;
  state.playerData.LevelingData = std::move(levelingData);
  state.onLevelingDataUpdate.Invoke();
  if (state.playerData.LevelingData->level > before) state.onLevelUp.Invoke();
}

void PlayerDataManager::SetInventoryData(std::shared_ptr<InventoryData> inventoryData) {
  State().playerData.InventoryData = std::move(inventoryData);
  State().onInventoryDataUpdate.Invoke();
}

void PlayerDataManager::SetCurrencyData(std::shared_ptr<CurrencyData> currencyData) {
  State().playerData.CurrencyData = std::move(currencyData);
  State().onCurrencyDataUpdate.Invoke();
}

void PlayerDataManager::SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> vipSubscriptionData) {
  State().playerData.VIPSubscriptionData = std::move(vipSubscriptionData);
  State().onVIPSubscriptionDataUpdate.Invoke();
}

void PlayerDataManager::SetRestData(std::shared_ptr<RestData> restData) {
  State().playerData.RestData = std::move(restData);
  State().onRestDataUpdate.Invoke();
}

void PlayerDataManager::SetPlayerData(const PlayerData& record, UtcTime accountRegisterTime) {
  State().playerData = record;
  State().registerTime = accountRegisterTime;
}

bool PlayerDataManager::ApplyRefreshPlayerData(std::span<const std::uint8_t> body) {
  engine::NetworkReader reader(body);
  const std::uint32_t mask = reader.ReadPackedUInt32();
  if (reader.Failed()) return false;
  // Each part is read whole before it replaces the cached one; a part cut short is not applied,
  // and the parts before it stay, as each stands on its own.
  const auto apply = [&reader, mask](std::uint32_t bit, auto part, auto set, const char* refreshed) {
    if ((mask & bit) == 0) return true;
    part->Deserialize(reader);
    if (reader.Failed()) return false;
    set(std::move(part));
    engine::Debug::Log(refreshed);
    return true;
  };
  return apply(LevelingPart, std::make_shared<LevelingData>(), &SetLevelingData, "LevelingData Refreshed") &&
         apply(InventoryPart, std::make_shared<InventoryData>(), &SetInventoryData, "InventoryData Refreshed") &&
         apply(CurrencyPart, std::make_shared<CurrencyData>(), &SetCurrencyData, "CurrencyData Refreshed") &&
         apply(VIPPart, std::make_shared<VIPSubscriptionData>(), &SetVIPSubscriptionData,
               "VIPSubscriptionData Refreshed") &&
         apply(RestPart, std::make_shared<RestData>(), &SetRestData, "RestData Refreshed");
}

}  // namespace Korvane
