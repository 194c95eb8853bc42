#pragma once
// The rewarded-video panel and the cards that show what was won.
//
// AdRewardUI: the hub panel that lets the player watch a video for a lootbox (or, for the
// hub's watch-ads buttons, stamina or arena tickets) within the views and cool-down the
// master keeps. It asks the master for the record (7010) when it starts, opens, and when the
// local cool-down runs out; the master's answer always replaces the local values, and a failed
// ask keeps them (the next automatic ask then waits kRetrySeconds, so a master that does not
// answer is not asked every frame). The cool-down counts frame time and reads HH:MM:SS;
// with no views left it reads "Not available" whatever the cool-down. A watched video claims
// the reward (7011, 7013 or 7016); a granted one opens the lootbox card, a refused one shows
// the master's text translated (the video was consumed) and no card.
//
// LootboxUI: the unopened box; its button reveals the RewardResult card, whose confirm hides
// it. RewardResult: "<name> x <amount>" and the icon of one reward.
// AdRewardManager::GetReward: a weighted pick over lootbox entries.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/items/lootbox.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace engine {
class RandomGenerator;
}

namespace Korvane::UI {

enum class AdRewardType : int32_t { LootBox = 0, Stamina = 1, ArenaTicket = 2 };

class RewardResult : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RewardResult, engine::Behaviour, "RewardResult")

 public:
  engine::Ref<engine::Text> rewardName;
  engine::Ref<engine::Image> rewardIcon;
  engine::Ref<engine::Button> confirmButton;

  // rewardType is the content's number: one it does not name shows no name and no icon.
  void Setup(uint32_t rewardType, double amount, const ItemSystem::Item* itemReward, std::function<void()> onConfirm);

  static void DeclareFields(engine::Fields<RewardResult>& f) {
    f.Field("rewardName", &RewardResult::rewardName)
        .Field("rewardIcon", &RewardResult::rewardIcon)
        .Field("confirmButton", &RewardResult::confirmButton);
  }
};

class LootboxUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LootboxUI, engine::Behaviour, "LootboxUI")

 public:
  engine::Ref<engine::Button> getRewardButton;
  engine::Ref<RewardResult> rewardResult;
  engine::Ref<engine::Animator> anim;
  std::string notOpenedAnim = "RewardResult_NotOpened";
  std::string openedAnim = "RewardResult_Opened";
  std::string openingAnim = "RewardResult";

  // Every reward starts unopened: the close callback and the animation flag are not used.
  void Setup(const LootboxAds& lootbox, std::function<void()> onRewardClose, bool usingLootboxAnim);
  void ShowLootboxAnim();
  void Close();

  static void DeclareFields(engine::Fields<LootboxUI>& f) {
    f.Field("getRewardButton", &LootboxUI::getRewardButton)
        .Field("rewardResult", &LootboxUI::rewardResult)
        .Field("anim", &LootboxUI::anim)
        .Field("notOpenedAnim", &LootboxUI::notOpenedAnim)
        .Field("openedAnim", &LootboxUI::openedAnim)
        .Field("openingAnim", &LootboxUI::openingAnim);
  }

 protected:
  void Start() override;

 private:
  void Play(const std::string& state);
};

class AdRewardUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(AdRewardUI, SafeZoneUIPanel, "AdRewardUI")

 public:
  static constexpr float kMaxCooldownSeconds = 7200;
  static constexpr float kRetrySeconds = 30;

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Button> watchButton;
  engine::Ref<engine::GameObject> watchButtonOff;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<LootboxUI> lootboxUI;
  engine::Ref<engine::Text> watchText;
  engine::Ref<engine::Text> cooldownText;

  float cooldown = kMaxCooldownSeconds;
  int32_t remainingReward = 0;
  bool isChecking = false;

  void OpenPanel() override;
  void ClosePanel() override;
  void Close();
  void CheckRemainingAds();
  void UpdateCooldownText();
  void WatchAds(AdRewardType rewardType, std::function<void()> onFinished);
  void OnVideoRewardFinished();
  void ObtainReward(bool isSuccess, const LootboxAds* reward, bool usingLootboxAnim, const std::string& error);

  // What the cool-down label reads.
  static std::string CooldownText(int32_t remainingReward, float cooldownSeconds);

  static void DeclareFields(engine::Fields<AdRewardUI>& f) {
    f.Field("panel", &AdRewardUI::panel)
        .Field("watchButton", &AdRewardUI::watchButton)
        .Field("watchButtonOff", &AdRewardUI::watchButtonOff)
        .Field("closeButton", &AdRewardUI::closeButton)
        .Field("lootboxUI", &AdRewardUI::lootboxUI)
        .Field("watchText", &AdRewardUI::watchText)
        .Field("cooldownText", &AdRewardUI::cooldownText);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowWatchButton(bool on);
  bool WatchButtonShown() const;

  std::function<void()> onFinished_;
  AdRewardType rewardType_ = AdRewardType::LootBox;
  float retryDelay_ = 0;
  // The reward the stamina and arena-ticket claims show.
  LootboxAds grantedCurrency_;
  bool subscribed_ = false;
};

struct AdRewardManager {
  // One entry drawn by its chance: r uniform in [0, sum of chances), the first entry whose
  // running total passes r; none for an empty list or a sum of 0 or less.
  static const LootboxAds* GetReward(const std::vector<const LootboxAds*>& rewards);
  static const LootboxAds* GetReward(const std::vector<const LootboxAds*>& rewards, engine::RandomGenerator& random);
};

}  // namespace Korvane::UI
