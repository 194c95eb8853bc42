#pragma once
// KorvaneStatsCollector: the one place through which the client reports usage to the
// analytics services (engine/services/analytics.h). Every record operation is static and
// only queues an action under the collector's lock; after each frame's updates the collector
// takes at most maxActionsPerFrame actions from the queue and runs them on the main thread,
// outside the lock. Any thread may record once the collector exists; making it makes an
// engine object, so its first use must be on the main thread (start-up makes it). A record
// that cannot reach a collector logs an error and returns: recording never fails towards its
// caller.
//
// The player-against-player match counts reach the services one run late: each run stores
// its counts under "lastPvpMatchStartedCount" and "lastPvpMatchCompletedCount" as they change,
// and the next run's collector sends them in the "match" event when it is made.
//
// GameStatsRecorder (in match scenes) records the scene's frame rate and the match counts;
// SafeZoneAnalytics (in the safe zone) the first visit.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/behaviour.h"

namespace ItemSystem {
class Item;
}
namespace Korvane {
class MissionItem;
enum class InGameTransactionCurrency : std::uint8_t;
}

namespace Korvane::Analytics {

// What the market screens know of a bought item when they record it: its name key, its
// category's name and its prices (0 where it is not sold for that currency).
struct MarketItemPurchase {
  std::string nameKey;
  std::string category;  // PrimaryWeapon, SecondaryWeapon, Helmet, Vest, Bags, Skin, MeleeWeapon, FullSkin, Bundle, Event
  std::uint32_t diamondNeeded = 0;
  std::uint32_t coinNeeded = 0;
  std::uint32_t medalNeeded = 0;
};

// A currency item: its name key and the amount it sells for.
struct MarketCurrencyItemPurchase {
  std::string nameKey;
  std::uint32_t amount = 0;
};

class KorvaneStatsCollector final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneStatsCollector, engine::Behaviour, "Korvane.Analytics.KorvaneStatsCollector")

 public:
  using Action = std::function<void()>;
  static constexpr std::int32_t maxActionsPerFrame = 10;

  enum class FramerateRange : std::int32_t {
    framerate_1_5 = 1,
    framerate_5_10,
    framerate_10_15,
    framerate_15_20,
    framerate_20_25,
    framerate_25_30,
    framerate_30_35,
    framerate_35_40,
    framerate_40_45,
    framerate_45_50,
    framerate_50_55,
    framerate_55_60,
  };
  static FramerateRange FramerateBucket(std::int32_t framerate);
  static const char* FramerateRangeName(FramerateRange range);

  // The current world's collector, made on first use on the main thread (an object named
  // "StatsCollector" that survives scene changes). Elsewhere, before it exists: null and an
  // error in the log.
  static KorvaneStatsCollector* instance();
  static std::int32_t pvpMatchStartedCount();
  static std::int32_t pvpMatchCompletedCount();

  static void CompleteLevel(const std::string& levelName);
  // Once per install: nothing when the key exists, else the event and the key stored as "T".
  static void CompleteLevel(const std::string& prefKey, const std::string& levelName);
  static void RecordFramerate(const std::string& sceneName, std::int32_t framerate);
  static void RecordPvpMatchStarted();
  static void RecordPvpMatchCompleted();
  static void SendLastStatsRecord();
  static void RecordMatchForceQuit(bool isPvp, const std::string& sceneName);
  static void RecordGameRuleCompleted(const std::string& gameRuleName);
  static void RecordMissionCompleted(const MissionItem& mission, bool immediateComplete);
  static void RecordUpgradeItem(const ItemSystem::Item& item, std::uint32_t targetLevel);
  static void RecordTrainingComplete();
  static void RecordTutorialStart(const std::string& tutorialId);
  static void RecordTutorialComplete(const std::string& tutorialId);
  static void RecordAdComplete();
  // The value to sum is the price in the currency actually paid.
  static void RecordPurchaseMarketItem(const MarketItemPurchase& item, InGameTransactionCurrency currency);
  static void RecordPurchaseMarketCurrencyItem(const MarketCurrencyItemPurchase& item, InGameTransactionCurrency currency);

  // Any thread.
  void EnqueAction(Action action);
  std::size_t queuedActions() const;

 protected:
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static void Enqueue(Action action);
  // The queue any thread fills, under its own lock; shared with the table through which
  // threads without a world of their own find it.
  struct SharedQueue {
    std::mutex lock;
    std::deque<Action> mainThreadActionsQueue;
  };
  std::shared_ptr<SharedQueue> queue_ = std::make_shared<SharedQueue>();
  std::deque<Action> toExecuteQueue;  // main thread only
  friend struct CollectorTable;
};

class GameStatsRecorder final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameStatsRecorder, engine::Behaviour, "Korvane.Analytics.GameStatsRecorder")

 public:
  bool isPvpMatch = true;
  float startTime = 0;
  std::int64_t startFrame = 0;
  static void DeclareFields(engine::Fields<GameStatsRecorder>& f) { f.Field("isPvpMatch", &GameStatsRecorder::isPvpMatch); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  double startSeconds_ = 0;
};

class SafeZoneAnalytics final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneAnalytics, engine::Behaviour, "Korvane.Analytics.SafeZoneAnalytics")

 protected:
  void Start() override;
};

}  // namespace Korvane::Analytics
