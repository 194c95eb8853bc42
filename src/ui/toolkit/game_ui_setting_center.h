#pragma once
// GameUISettingCenter: the interface's shared pictures and colours, set on the component in
// the scene and reached through instance(). Sprites are names (empty: none).
//
// - GetItemTypeSprite(item): the picture of an item's equipment kind (a weapon of the primary
//   type is PrimaryWeaponItem, any other weapon SecondaryWeaponItem). No item, or a kind that
//   is not equipment (a grenade), logs "not register item" and gives none.
// - GetRankSpriteByLevel(level): level-rank picture floor(level / 10); past the end it logs an
//   error and gives the first picture (none when no picture is configured).
// - GetCurrenyIcon(amount): the icon of the first non-zero amount in the order coin, diamond,
//   copper, steel, stamina, arena ticket; none when all are zero (medals are not looked at).
// - ConvertDiamondColorStr / ConvertCoinColorStr: "<color=#RRGGBBAA>" + message + "</color>".
// - focusImage(): the one focus highlight image, made on first use and again once destroyed.
// - OnPriceNoticeAction: the balance notice the store raises with the new balance; it belongs
//   to the world, not to the component, and outlives it.
// - SetLadderRankImage(rank, image): a rank's ladder badge (a named player's, asked of the
//   master, is ui/social/ladder_badge.h).
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/settings/settings_documents.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "masterserver/net/ladder_rank.h"

namespace ItemSystem {
class Item;
}

namespace Korvane::UI {

enum class EquipmentItemType : int32_t {
  PrimaryWeaponItem = 0,
  SecondaryWeaponItem = 1,
  HelmetItem = 2,
  MeleeWeaponItem = 3,
  VestItem = 4,
  SkinItem = 5,
  BagItem = 6,
  FullSkin = 7,
};

using LadderRank = Vessik::MasterServer::LadderRank;

struct EquipmentItemSprite {
  EquipmentItemType itemType = EquipmentItemType::PrimaryWeaponItem;
  std::string sprite;
  static void DeclareFields(engine::Fields<EquipmentItemSprite>& f) {
    f.Field("itemType", &EquipmentItemSprite::itemType).Field("sprite", &EquipmentItemSprite::sprite);
  }
};

struct LadderRankSprite {
  LadderRank rank = LadderRank::Undetermined;
  std::string badgeSprite;
  std::string bgSprite;
  static void DeclareFields(engine::Fields<LadderRankSprite>& f) {
    f.Field("rank", &LadderRankSprite::rank)
        .Field("badgeSprite", &LadderRankSprite::badgeSprite)
        .Field("bgSprite", &LadderRankSprite::bgSprite);
  }
};

struct CharacterIconSprite {
  CharacterType type = CharacterType::None;
  std::string sprite;
  static void DeclareFields(engine::Fields<CharacterIconSprite>& f) {
    f.Field("type", &CharacterIconSprite::type).Field("sprite", &CharacterIconSprite::sprite);
  }
};

// How a currency sale is paid, for its price icon.
enum class SaleFor : int32_t { Diamond = 0, Coin = 1 };

class GameUISettingCenter : public Korvane::Singleton<GameUISettingCenter> {
  KORVANE_DECLARE_TYPE(GameUISettingCenter, engine::Behaviour, "Korvane.UI.GameUISettingCenter")

 public:
  std::vector<EquipmentItemSprite> equipSpriteList;
  std::vector<std::string> rankSprite;
  std::vector<LadderRankSprite> ladderRankSprite;
  std::vector<CharacterIconSprite> characterIcons;
  std::string medalsSprite, silverCoinSprite, goldCoinSprite, copperSprite, steelSprite, staminaSprite,
      arenaTicketSprite, freeIconSprite, goldCoinIconSprite, focusSpr;
  engine::Color goldCoinTextColor = engine::Color::white;
  engine::Color freeCoinTextColor = engine::Color::white;

  std::string GetItemTypeSprite(const ItemSystem::Item* item) const;
  std::string GetLadderRankSprite(LadderRank rank) const;
  void GetLadderRankSprite(LadderRank rank, std::string& badgeSprite, std::string& bgSprite) const;
  std::string GetNextLadderRankSprite(LadderRank currentRank) const;
  std::string GetPrevLadderRankSprite(LadderRank currentRank) const;
  std::string GetCurrenyIcon(const CurrencyAmount& currencyAmount) const;
  std::string GetCurrenyIcon(SaleFor saleFor) const;
  std::string GetCharacterIcon(CharacterType type) const;
  std::string GetRankSpriteByLevel(uint32_t level) const;
  std::string ConvertDiamondColorStr(const std::string& message) const;
  std::string ConvertCoinColorStr(const std::string& message) const;
  engine::Image* focusImage();

  // Shows a ladder rank's badge on the image; the image's object is shown exactly when the
  // rank has a badge. No image: nothing happens.
  void SetLadderRankImage(LadderRank ladderRank, engine::Image* targetImage) const;

  void SetGameModeIndex(int32_t gameModeIndex, std::string gameModeKey);
  int32_t gameModeIndex() const { return gameModeIndex_; }
  const std::string& gameModeKey() const { return gameModeKey_; }

  // The store's balance notice: subscribers get the new balance.
  static engine::Event<int32_t>& OnPriceNoticeAction() { return priceNotice_.Get(); }
  static void BankAccountNoticeResponse(int32_t price) { OnPriceNoticeAction().Invoke(price); }

  // The equipment pictures by kind, filled from equipSpriteList when the component wakes.
  const std::map<EquipmentItemType, std::string>& equipSpriteDict() const { return equipSpriteDict_; }

  // "<color=#RRGGBBAA>{0}</color>" for a colour, each channel 0..1 as two upper-case digits.
  static std::string ColorFormat(engine::Color color);

  static void DeclareFields(engine::Fields<GameUISettingCenter>& f) {
    f.Field("equipSpriteList", &GameUISettingCenter::equipSpriteList)
        .Field("rankSprite", &GameUISettingCenter::rankSprite)
        .Field("ladderRankSprite", &GameUISettingCenter::ladderRankSprite)
        .Field("characterIcons", &GameUISettingCenter::characterIcons)
        .Field("medalsSprite", &GameUISettingCenter::medalsSprite)
        .Field("silverCoinSprite", &GameUISettingCenter::silverCoinSprite)
        .Field("goldCoinSprite", &GameUISettingCenter::goldCoinSprite)
        .Field("copperSprite", &GameUISettingCenter::copperSprite)
        .Field("steelSprite", &GameUISettingCenter::steelSprite)
        .Field("staminaSprite", &GameUISettingCenter::staminaSprite)
        .Field("arenaTicketSprite", &GameUISettingCenter::arenaTicketSprite)
        .Field("freeIconSprite", &GameUISettingCenter::freeIconSprite)
        .Field("goldCoinIconSprite", &GameUISettingCenter::goldCoinIconSprite)
        .Field("focusSpr", &GameUISettingCenter::focusSpr)
        .Field("goldCoinTextColor", &GameUISettingCenter::goldCoinTextColor)
        .Field("freeCoinTextColor", &GameUISettingCenter::freeCoinTextColor);
  }

 protected:
  void Awake() override;

 private:
  const LadderRankSprite* EntryFor(int64_t rank) const;

  std::map<EquipmentItemType, std::string> equipSpriteDict_;
  engine::Ref<engine::Image> focusImage_;
  int32_t gameModeIndex_ = -1;
  std::string gameModeKey_;
  static inline engine::WorldLocal<engine::Event<int32_t>> priceNotice_;
};

}  // namespace Korvane::UI
