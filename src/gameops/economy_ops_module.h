#pragma once
// The family of the economy and of claimed rewards, a module beside GameOpsModule:
//   transactions        5400 market item, 5401 market currency item, 5402 upgrade,
//                       5404 disintegration, 5405 redeem code (each answers a status and
//                       pushes 5025 with the changed parts; a pass purchase also 5707, and
//                       a chargeable pass 5703);
//   battle rewards      5701 a battle level's reward (5703), 5705 a pass level's (5707);
//   daily rewards       7000 today's sign-in reward;
//   advertisements      7010/7012/7014 what is left of each kind today, 7011/7013/7016
//                       a claim after a watched video;
//   at each sign-in     the weekly reset of the items that reset weekly.
// Each request is one atomic step of the economy store on the user's fiber.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "gameops/economy_rules.h"
#include "gameops/economy_store.h"
#include "gameops/family_modules.h"

namespace Korvane::GameOps {

// The market's goods by identifier; the lead fills it from the market content. Null
// functions: nothing is for sale.
struct MarketCatalog {
  std::function<const MarketOffer*(const std::string& id)> FindItem;
  std::function<const MarketCurrencyOffer*(const std::string& id)> FindCurrencyItem;
};

enum class AdRewardKind { Lootbox, Stamina, ArenaTicket };

// The ad network's server-side confirmation that the user watched a rewarded video to its
// end; it consumes the confirmation it accepts. Without one the daily limits and the
// cool-down are the only guard.
using AdRewardVerifier = std::function<bool(const std::string& username, AdRewardKind kind)>;

class EconomyOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(EconomyOpsModule, GameOpsFamily, "Korvane.GameOps.EconomyOpsModule")

 public:
  static constexpr std::size_t kMarketIdMaxBytes = 64;
  static constexpr std::size_t kRedeemCodeMaxBytes = 64;
  static constexpr std::size_t kPassIdentifierMaxBytes = 64;
  // An account that typed this many codes that did not work in the window waits ("PTAL"),
  // whichever connections it typed them on.
  static constexpr std::size_t kFailedCodesAllowed = 5;
  static constexpr double kFailedCodeWindowSeconds = 600;

  EconomyOpsModule();

  // Set before the host initializes the module.
  MarketCatalog& Catalog() { return state_->catalog; }
  AdRewardVerifier& Verifier() { return state_->verifier; }
  std::int32_t AdRewardCooldownSeconds = 300;
  // The clock of days and cool-downs, the wall clock by default; before any request.
  void SetClock(std::function<UtcTime()> now) { state_->now = std::move(now); }

  // Null before the module is initialized.
  EconomyStore* Store() { return state_->store.get(); }

 protected:
  void Register(GameOpsModule& core) override;

 private:
  void RegisterTransactions(GameOpsModule& core);
  void RegisterBattleRewards(GameOpsModule& core);
  void RegisterDailyRewards(GameOpsModule& core);

  struct State {
    MarketCatalog catalog;
    AdRewardVerifier verifier;
    std::unique_ptr<EconomyStore> store;
    // Read by the work on other threads; the cool-down is copied at start-up.
    std::function<UtcTime()> now = [] { return std::chrono::system_clock::now(); };
    std::int32_t cooldownSeconds = 300;
  };
  std::shared_ptr<State> state_;
  // Main thread: the times (core's Realtime) of each account's redeem codes that did not
  // work; swept of old entries as it is used.
  std::map<std::string, std::vector<double>> failedCodes_;
  std::size_t codesSinceSweep_ = 0;
};

}  // namespace Korvane::GameOps
