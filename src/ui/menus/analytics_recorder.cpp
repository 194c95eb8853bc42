/*
 * Turns match, mission and shop happenings into analytics calls that run later on the main thread.
 * A record function copies what it needs into an action, and Enqueue puts that into the current
 * world's queue: through the collector on the main thread, through CollectorTable elsewhere.
 * LateUpdate then takes it out and runs it. The per-world slot holds the collector and the match
 * counts, which change only on the main thread and so have no lock.
 */
#include "ui/menus/analytics_recorder.h"

#include <mutex>
#include <unordered_map>
#include <cmath>
#include <string_view>

#include "content/items/item.h"
#include "content/items/progression.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/analytics.h"
#include "match/game_manager.h"
#include "playerdata/transactions.h"

namespace Korvane::Analytics {

namespace {

constexpr const char* kStartedKey = "lastPvpMatchStartedCount";
constexpr const char* kCompletedKey = "lastPvpMatchCompletedCount";

// The collector of a world on the main thread: its object, and the match counts its
// actions keep.
struct CollectorSlot {
  engine::Ref<KorvaneStatsCollector> ref;
  // Both counts start at 0 when a collector is made and go up as queued actions run, so they lag
  // behind the Record calls by whatever still waits in the queue.
  std::int32_t started = 0;
  std::int32_t completed = 0;
  bool made = false;  // a collector was made in this world (it goes only with the program)
};
engine::WorldLocal<CollectorSlot> slot;

}  // namespace

// Other threads reach a world's queue through this process-wide table (world state may not be
// read off the main thread); an entry lives while its collector does.
struct CollectorTable {
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::unordered_map<const engine::World*, std::shared_ptr<KorvaneStatsCollector::SharedQueue>>& queues() {
    static std::unordered_map<const engine::World*, std::shared_ptr<KorvaneStatsCollector::SharedQueue>> table;
    return table;
  }
  static void Set(const engine::World* world, std::shared_ptr<KorvaneStatsCollector::SharedQueue> queue) {
    std::lock_guard guard(lock());
    if (queue) queues()[world] = std::move(queue);
    else queues().erase(world);
  }
  // Hands out a shared copy, so a thread still pushing keeps the queue alive even if the collector
  // goes and its entry is erased meanwhile. Null means the world has no queue registered.
  static std::shared_ptr<KorvaneStatsCollector::SharedQueue> Get(const engine::World* world) {
    std::lock_guard guard(lock());
    auto it = queues().find(world);
    return it == queues().end() ? nullptr : it->second;
  }
};

namespace {

const char* CurrencyName(InGameTransactionCurrency currency) {
  switch (currency) {
    case InGameTransactionCurrency::Diamond: return "Diamond";
    case InGameTransactionCurrency::Coin: return "Coin";
    case InGameTransactionCurrency::Medal: return "Medal";
    default: return "Unclassified";
  }
}

const char* MissionTypeName(MissionType type) {
  switch (type) {
    case MissionType::Daily: return "Daily";
    case MissionType::OneTime: return "OneTime";
    case MissionType::Repeatable: return "Repeatable";
  }
  return "Daily";
}

// "Korvane.WeaponItem" -> "WeaponItem".
std::string KindName(const ItemSystem::Item& item) {
  const std::string_view full = item.TypeName();
  const auto dot = full.rfind('.');
  return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

std::string ActiveSceneName() { return engine::SceneManager::GetActiveScene().name(); }

}  // namespace

// Rounds up in steps of five, so a boundary value falls in the lower range: 30 gives 34 / 5 = 6
// (framerate_25_30), 31 gives 35 / 5 = 7 (framerate_30_35). Zero and negative rates land in 1,
// rates above 60 in 12. The sum is done in 64 bits so that the largest int32 cannot overflow.
KorvaneStatsCollector::FramerateRange KorvaneStatsCollector::FramerateBucket(std::int32_t framerate) {
  std::int64_t bucket = framerate <= 0 ? 0 : (static_cast<std::int64_t>(framerate) + 4) / 5;
  if (bucket < 1) bucket = 1;
  if (bucket > 12) bucket = 12;
  return static_cast<FramerateRange>(bucket);
}

const char* KorvaneStatsCollector::FramerateRangeName(FramerateRange range) {
  static constexpr const char* names[] = {"framerate_1_5",   "framerate_5_10",  "framerate_10_15", "framerate_15_20",
                                          "framerate_20_25", "framerate_25_30", "framerate_30_35", "framerate_35_40",
                                          "framerate_40_45", "framerate_45_50", "framerate_50_55", "framerate_55_60"};
  // The enumerators count from 1, the table from 0; a value outside the twelve ranges gets the
  // first name.
  const int index = static_cast<int>(range) - 1;
  return index >= 0 && index < 12 ? names[index] : names[0];
}

KorvaneStatsCollector* KorvaneStatsCollector::instance() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world || !world->IsMainThread()) {
    engine::Debug::LogError("KorvaneStatsCollector: the collector is reached on the main thread");
    return nullptr;
  }
  CollectorSlot& s = slot.Get(*world);
  if (s.ref) return s.ref.Get();
  engine::GameObject* go = engine::GameObject::Create("StatsCollector");
  engine::Object::DontDestroyOnLoad(go);
  auto* collector = go->AddComponent<KorvaneStatsCollector>();
  // Must be set before SendLastStatsRecord below, which comes back here through Enqueue: with an
  // empty ref that call would make another collector, and so on without end.
  s.ref = engine::Ref<KorvaneStatsCollector>(collector);
  s.made = true;
  s.started = 0;
  s.completed = 0;
  CollectorTable::Set(world, collector->queue_);
  // Queued before instance() returns, so even when a record call is what makes the collector, the
  // last run's counts are read ahead of that record.
  if (!GameManager::IsSpawnedGameServer()) SendLastStatsRecord();
  return collector;
}

std::int32_t KorvaneStatsCollector::pvpMatchStartedCount() { return slot.Get().started; }
std::int32_t KorvaneStatsCollector::pvpMatchCompletedCount() { return slot.Get().completed; }

// Takes out only its own queue and its own slot entry, so if another collector has taken its
// place, the newer one stays registered.
void KorvaneStatsCollector::OnDestroy() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return;
  if (CollectorTable::Get(world) == queue_) CollectorTable::Set(world, nullptr);
  CollectorSlot& s = slot.Get(*world);
  if (!s.ref || s.ref.Get() == this) s.ref = nullptr;
}

void KorvaneStatsCollector::EnqueAction(Action action) {
  std::lock_guard lock(queue_->lock);
  queue_->mainThreadActionsQueue.push_back(std::move(action));
}

std::size_t KorvaneStatsCollector::queuedActions() const {
  std::lock_guard lock(queue_->lock);
  return queue_->mainThreadActionsQueue.size();
}

// Off the main thread the queue must already be in the table, or the record is dropped with an
// error in the log. A thread with no current world ends in instance(), which logs and returns
// null. Standard exceptions raised in here are logged and do not reach the caller.
void KorvaneStatsCollector::Enqueue(Action action) {
  try {
    engine::World* world = engine::World::CurrentOrNull();
    if (world && !world->IsMainThread()) {
      const auto queue = CollectorTable::Get(world);
      if (!queue) {
        engine::Debug::LogError("KorvaneStatsCollector: the collector is made on the main thread first");
        return;
      }
      std::lock_guard lock(queue->lock);
      queue->mainThreadActionsQueue.push_back(std::move(action));
      return;
    }
    if (KorvaneStatsCollector* collector = instance()) collector->EnqueAction(std::move(action));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("KorvaneStatsCollector: ") + e.what());
  }
}

// Moves a batch out under the lock and runs it after the lock is released, because an action may
// record again and Enqueue would then lock the same non-recursive mutex. Such a new record waits
// for a later frame. With 25 actions queued and no more coming, three frames take 10, 10 and 5.
void KorvaneStatsCollector::LateUpdate() {
  {
    std::lock_guard lock(queue_->lock);
    toExecuteQueue.clear();
    auto& shared = queue_->mainThreadActionsQueue;
    for (std::int32_t i = 0; i < maxActionsPerFrame && !shared.empty(); ++i) {
      Action action = std::move(shared.front());
      shared.pop_front();
      // An empty function would throw when called, so it is dropped here, though it still uses up
      // one of the frame's ten places.
      if (action) toExecuteQueue.push_back(std::move(action));
    }
  }
  while (!toExecuteQueue.empty()) {
    Action action = std::move(toExecuteQueue.front());
    toExecuteQueue.pop_front();
    action();
  }
}

// ---- the records

void KorvaneStatsCollector::CompleteLevel(const std::string& levelName) {
  Enqueue([levelName] { engine::Analytics::LevelComplete(levelName); });
}

void KorvaneStatsCollector::CompleteLevel(const std::string& prefKey, const std::string& levelName) {
  Enqueue([prefKey, levelName] {
    // Checked when the action runs, not when it is queued: of two calls queued with the same key,
    // the first stores the key and the second then finds it and sends nothing.
    if (engine::PlayerPrefs::HasKey(prefKey)) return;
    engine::Analytics::LevelComplete(levelName);
    engine::PlayerPrefs::SetString(prefKey, "T");
  });
}

void KorvaneStatsCollector::RecordFramerate(const std::string& sceneName, std::int32_t framerate) {
  Enqueue([sceneName, framerate] {
    engine::Analytics::CustomEvent("framerate_record", {{sceneName, FramerateRangeName(FramerateBucket(framerate))}});
  });
}

void KorvaneStatsCollector::RecordPvpMatchStarted() {
  // One shared action will do since it captures nothing; slot.Get() picks the world when the
  // action runs, not when it is made.
  static const Action action = [] {
    CollectorSlot& s = slot.Get();
    ++s.started;
    engine::PlayerPrefs::SetInt(kStartedKey, s.started);
  };
  Enqueue(action);
}

void KorvaneStatsCollector::RecordPvpMatchCompleted() {
  static const Action action = [] {
    CollectorSlot& s = slot.Get();
    ++s.completed;
    engine::PlayerPrefs::SetInt(kCompletedKey, s.completed);
  };
  Enqueue(action);
}

void KorvaneStatsCollector::SendLastStatsRecord() {
  // On a first run neither key exists, so nothing is sent, but both are then stored as 0; the next
  // run sends whatever the first left there, 0 and 0 if no match was played. The event has to be
  // built before the keys are overwritten with this run's counts.
  static const Action action = [] {
    if (engine::PlayerPrefs::HasKey(kStartedKey) && engine::PlayerPrefs::HasKey(kCompletedKey)) {
      engine::Analytics::CustomEvent("match", {{"pvpMatchStartedCount", std::to_string(engine::PlayerPrefs::GetInt(kStartedKey))},
                                               {"pvpMatchCompletedCount", std::to_string(engine::PlayerPrefs::GetInt(kCompletedKey))}});
    }
    const CollectorSlot& s = slot.Get();
    engine::PlayerPrefs::SetInt(kStartedKey, s.started);
    engine::PlayerPrefs::SetInt(kCompletedKey, s.completed);
  };
  Enqueue(action);
}

void KorvaneStatsCollector::RecordMatchForceQuit(bool isPvp, const std::string& sceneName) {
  Enqueue([isPvp, sceneName] {
    engine::Analytics::CustomEvent("game_force_quit", {{std::string(isPvp ? "pvp" : "pve") + "_map", sceneName}});
  });
}

void KorvaneStatsCollector::RecordGameRuleCompleted(const std::string& gameRuleName) {
  Enqueue([gameRuleName] { engine::Analytics::CustomEvent("game_rule_complete", {{"game_rule_name", gameRuleName}}); });
}

void KorvaneStatsCollector::RecordMissionCompleted(const MissionItem& mission, bool immediateComplete) {
  // Only copied strings go into the action, as the mission need not live until it runs. A daily
  // mission finished without immediateComplete is named mission_complete (Daily).
  const std::string name = std::string(immediateComplete ? "mission_immediate_complete (" : "mission_complete (") +
                           MissionTypeName(mission.missionType) + ")";
  const std::string key = mission.itemNameKey;
  Enqueue([name, key] { engine::Analytics::CustomEvent(name, {{"mission_name", key}}); });
}

void KorvaneStatsCollector::RecordUpgradeItem(const ItemSystem::Item& item, std::uint32_t targetLevel) {
  const std::string name = "upgrade_item (" + KindName(item) + ")";
  const std::string value = item.itemNameKey + "(" + std::to_string(targetLevel) + ")";
  Enqueue([name, value] { engine::Analytics::CustomEvent(name, {{"item_name_and_level", value}}); });
}

void KorvaneStatsCollector::RecordTrainingComplete() {
  static const Action action = [] { engine::Analytics::CustomEvent("training_complete", {}); };
  Enqueue(action);
}

void KorvaneStatsCollector::RecordTutorialStart(const std::string& tutorialId) {
  Enqueue([tutorialId] { engine::Analytics::TutorialStart(tutorialId); });
}

void KorvaneStatsCollector::RecordTutorialComplete(const std::string& tutorialId) {
  Enqueue([tutorialId] { engine::Analytics::TutorialComplete(tutorialId); });
}

void KorvaneStatsCollector::RecordAdComplete() {
  static const Action action = [] { engine::Analytics::AdComplete(true); };
  Enqueue(action);
}

void KorvaneStatsCollector::RecordPurchaseMarketItem(const MarketItemPurchase& item, InGameTransactionCurrency currency) {
  // The coin price stands unless the currency is Diamond or Medal. With prices of 50 diamonds and
  // 1000 coins, paying in diamonds records 50.
  std::uint32_t price = item.coinNeeded;
  if (currency == InGameTransactionCurrency::Diamond) price = item.diamondNeeded;
  else if (currency == InGameTransactionCurrency::Medal) price = item.medalNeeded;
  const std::string currencyName = CurrencyName(currency);
  Enqueue([item, price, currencyName] {
    engine::AppEvents::LogAppEvent("fb_mobile_spent_credits", static_cast<float>(price),
                                   {{"itemNameKey", item.nameKey}, {"currency", currencyName}});
    engine::Analytics::CustomEvent("purchase_market_item (" + item.category + ")", {{"market_item_name", item.nameKey}});
  });
}

void KorvaneStatsCollector::RecordPurchaseMarketCurrencyItem(const MarketCurrencyItemPurchase& item,
                                                             InGameTransactionCurrency currency) {
  // The amount sent is the same whatever the currency; the currency only adds its name.
  const std::string currencyName = CurrencyName(currency);
  Enqueue([item, currencyName] {
    engine::AppEvents::LogAppEvent("fb_mobile_spent_credits", static_cast<float>(item.amount),
                                   {{"itemNameKey", item.nameKey}, {"currency", currencyName}});
    engine::Analytics::CustomEvent("purchase_market_currency_item", {{"market_currency_item_name", item.nameKey}});
  });
}

// ---- scene recorders

void GameStatsRecorder::Awake() {
  startTime = engine::Time::realtimeSinceStartup();
  startFrame = engine::Time::frameCount();
  // OnDestroy measures from this double, which keeps fine steps even after a long run; the float
  // startTime takes no part in the rate.
  startSeconds_ = engine::Time::realtimeSinceStartupAsDouble();
  if (isPvpMatch) KorvaneStatsCollector::RecordPvpMatchStarted();
}

// The scene may be going down with the whole world: only a collector that still exists
// takes the record, none is made now. The collector survives scene changes, so one that was
// made and is gone went with the program's end, which drops the record quietly.
void GameStatsRecorder::OnDestroy() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world || !slot.Get(*world).ref) {
    if (!world || !slot.Get(*world).made)
      engine::Debug::LogError("GameStatsRecorder: no collector to take the match's frame rate");
    return;
  }
  // The rate is the average over the recorder's whole life, rounded up: 1750 frames in 60 seconds
  // are 29.17 and record as 30. For 1800 frames the small subtraction keeps a tiny excess over 30
  // from becoming 31. No elapsed time gives 0.
  const double seconds = engine::Time::realtimeSinceStartupAsDouble() - startSeconds_;
  const double frames = static_cast<double>(engine::Time::frameCount() - startFrame);
  // The clock's sum of frame times is off by a rounding error; it must not lift a whole rate.
  const std::int32_t rate = seconds > 0 ? static_cast<std::int32_t>(std::ceil(frames / seconds - 1e-6)) : 0;
  // The scene name is read now, as another scene may be active by the time the queued action runs.
  KorvaneStatsCollector::RecordFramerate(ActiveSceneName(), rate);
  if (isPvpMatch) KorvaneStatsCollector::RecordPvpMatchCompleted();
}

// The first string is the stored key that marks the visit as reported, the second the level name
// that is sent.
void SafeZoneAnalytics::Start() { KorvaneStatsCollector::CompleteLevel("FirstTimeEnterSafeZone", "first_time_enter_safezone"); }

}  // namespace Korvane::Analytics

KORVANE_DEFINE_TYPE(Korvane::Analytics::KorvaneStatsCollector)
KORVANE_DEFINE_TYPE(Korvane::Analytics::GameStatsRecorder)
KORVANE_DEFINE_TYPE(Korvane::Analytics::SafeZoneAnalytics)
