#pragma once
// The ranked season's rewards and the leaderboard's row.
//
// RankRewardUI: the season's title and days left, the player's ladder rank (asked of the
// master each time the panel shows; a failed answer hides the badge and the text), and the
// list of the ladder ranks that have rewards, Private first. RankRewardScrollView recycles a
// few rows over the ranks; a row's expanded state lives in its rank's model, so it survives
// the row being reused for another rank and bound back. A reward slot holding an item shows
// that item in the preview; a currency slot closes it.
//
// GlobalRankingComponent: one leaderboard row: rank (or "-" when unranked), name, flag, the
// numbers, the merits or the win rate, the top-three pictures and colours and the ladder
// badge. Zero games reads "0 %". Main thread only.

#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

struct RankRewardItemModel {
  LadderRank rank = LadderRank::Undetermined;
  const LadderRankReward* reward = nullptr;
  bool expanded = false;
  float nonExpandedSize = 0;
};

class RankRewardItemViewsHolder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankRewardItemViewsHolder, engine::Behaviour, "Korvane.UI.RankRewardItemViewsHolder")
 public:
  engine::Ref<engine::Button> expandButton;
  int modelIndex() const { return modelIndex_; }
  void Setup(const RankRewardItemModel& model, int modelIndex);
  static void SetReward(engine::GameObject* slot, const std::string& rewardIcon, const std::string& rewardCount,
                        const ItemSystem::Item* item);
  static void DeclareFields(engine::Fields<RankRewardItemViewsHolder>& f) {
    f.Field("expandButton", &RankRewardItemViewsHolder::expandButton);
  }

 private:
  friend class RankRewardScrollView;
  int modelIndex_ = -1;
};

class RankRewardScrollView : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankRewardScrollView, engine::Behaviour, "Korvane.UI.RankRewardScrollView")
 public:
  engine::Ref<engine::RectTransform> content;
  engine::Ref<RankRewardItemViewsHolder> itemPrefab;
  // How many rows exist at once.
  int32_t visibleRows = 3;

  const std::vector<RankRewardItemModel>& data() const { return data_; }
  int firstIndex() const { return first_; }
  const std::vector<engine::Ref<RankRewardItemViewsHolder>>& rows() const { return rows_; }
  void Init();
  // Binds the rows from this model on, as a scroll to it does.
  void ScrollTo(int firstIndex);
  void OnExpandedStateChanged(RankRewardItemViewsHolder* row, bool expanded);

  static void DeclareFields(engine::Fields<RankRewardScrollView>& f) {
    f.Field("content", &RankRewardScrollView::content)
        .Field("itemPrefab", &RankRewardScrollView::itemPrefab)
        .Field("visibleRows", &RankRewardScrollView::visibleRows);
  }

 protected:
  void Start() override;

 private:
  void Bind(RankRewardItemViewsHolder& row, int index);

  std::vector<RankRewardItemModel> data_;
  std::vector<engine::Ref<RankRewardItemViewsHolder>> rows_;
  int first_ = 0;
};

class RankRewardUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RankRewardUI, SafeZoneUIPanel, "Korvane.UI.RankRewardUI")
 public:
  engine::Ref<engine::Text> seasonTitle, daysRemaining;
  engine::Ref<engine::Button> backButton;
  engine::Ref<engine::Image> rankIcon, rankBg;
  engine::Ref<engine::Text> rankText;
  engine::Ref<engine::GameObject> previewArea;

  // The rankRewardPanel of the hub's panel manager.
  static RankRewardUI* instance();
  const ItemSystem::Item* previewedItem() const { return previewedItem_; }
  void Show(std::type_index sender);
  void Back();
  void UpdateUI();
  void ShowItemReward(const ItemSystem::Item* item);

  static void DeclareFields(engine::Fields<RankRewardUI>& f) {
    f.Field("seasonTitle", &RankRewardUI::seasonTitle)
        .Field("daysRemaining", &RankRewardUI::daysRemaining)
        .Field("backButton", &RankRewardUI::backButton)
        .Field("rankIcon", &RankRewardUI::rankIcon)
        .Field("rankBg", &RankRewardUI::rankBg)
        .Field("rankText", &RankRewardUI::rankText)
        .Field("previewArea", &RankRewardUI::previewArea);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void ShowRank(bool shown);

  std::type_index lastOpenendUI_ = typeid(void);
  const ItemSystem::Item* previewedItem_ = nullptr;
  engine::EventToken backToken_{};
};

struct RankingInfoElement {
  int32_t rank = 0;
  std::string playerName;
  std::string countrySpr;
  uint32_t score = 0, win = 0, kill = 0, totalGames = 0;
  int32_t Merits = 0;
  bool isPlayer = false;
  uint32_t ladderRank = 0;
};

class GlobalRankingComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GlobalRankingComponent, engine::Behaviour, "Korvane.UI.GlobalRankingComponent")
 public:
  engine::Ref<engine::Image> backgroundImage, playerRankBg;
  engine::Ref<engine::Text> rankingText, levelText, playerNameText;
  engine::Ref<engine::Image> playerCountryImage;
  engine::Ref<engine::Text> scoreText, winText, killText, meritsText;
  std::vector<std::string> rankBg;
  std::vector<engine::Ref<engine::GameObject>> rankImages;
  engine::Ref<engine::Image> rankBadges;
  bool isRankedGames = true;
  // Opaque by default: a scene that sets no colours still shows the top three's names.
  std::vector<engine::Color> top3PlayerTextColor{engine::Color::white, engine::Color::white, engine::Color::white};
  engine::Color OtherPlayerTextColor = engine::Color::white;
  engine::Color PlayerImageColor = engine::Color::white;
  engine::Color OtherPlayerImageColor = engine::Color::white;
  engine::Color top3ImageColor{0.82f, 0.82f, 0.82f, 0.25f};

  void Setup(const RankingInfoElement& element);
  void SwitchItemDisplayer(bool isPlayer, int32_t rank);
  static std::string WinRate(uint32_t win, uint32_t totalGames);

  static void DeclareFields(engine::Fields<GlobalRankingComponent>& f);
};

}  // namespace Korvane::UI
