#pragma once
// The match HUD's three transient feeds, each a per-scene singleton that the match rules fill
// with finished texts or items through the match's feed sinks (match/match_feeds.h), which
// each feed installs while it exists:
// - ScoreFeedPanel: the local player's score events as a short stack of items with their
//   points and a running total ("+" and the sum from the second item); counts real time, so
//   it keeps running while the game is paused.
// - KillIndicatorPanel: the match's kill lines, each shown showDuration seconds of game time,
//   then faded out over fadeoutTime.
// - MedalFeed: medal pop-ups, one at a time, in game time; MedalFeedCollector remembers the
//   match's medals and MedalsList shows a count per medal.
// Items come from the feed's pool when it has one, else they are copies of the template.
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"

namespace Korvane {
class MedalFeedItem;
}

namespace Korvane::UI {

class ScoreFeedItem final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScoreFeedItem, engine::Behaviour, "Korvane.UI.ScoreFeedItem")

 public:
  engine::Ref<engine::Text> descriptionText;
  engine::Ref<engine::Text> scoreText;
  void Setup(const std::string& description, std::int64_t score);
  static void DeclareFields(engine::Fields<ScoreFeedItem>& f) {
    f.Field("descriptionText", &ScoreFeedItem::descriptionText).Field("scoreText", &ScoreFeedItem::scoreText);
  }
};

struct ScoreFeedItemData {
  std::string description;
  std::int64_t score = 0;
};

class ScoreFeedPanel final : public Singleton<ScoreFeedPanel> {
  KORVANE_DECLARE_TYPE(ScoreFeedPanel, engine::Behaviour, "Korvane.UI.ScoreFeedPanel")

 public:
  engine::Ref<ObjectPooling::SpawnPool> scoreFeedItemSpawnPool;
  engine::Ref<engine::GameObject> scoreFeedItemPrefab;
  engine::Ref<engine::RectTransform> container;
  float separation = 5;
  float spawnInterval = 0.2f;
  float disappearTime = 4;
  float scoreFeedItemMoveSpeed = 120;
  engine::Ref<engine::CanvasGroup> totalScoreCanvasGroup;
  engine::Ref<engine::Text> totalScoreText;
  float totalScoreFadeOutDuration = 0.2f;

  float lastSpawnTime = -1e30f;
  std::int64_t totalScore = 0;
  std::deque<ScoreFeedItemData> spawnScoreFeedItemDataQueue;
  std::vector<engine::Ref<ScoreFeedItem>> spawnedScoreFeeditems;
  // How often the total's animation was started (one per new item).
  int totalScoreAnimationPlays = 0;

  // Queues an event; it shows from a later frame.
  void Score(const std::string& description, std::int64_t score);

  static void DeclareFields(engine::Fields<ScoreFeedPanel>& f) {
    f.Field("scoreFeedItemSpawnPool", &ScoreFeedPanel::scoreFeedItemSpawnPool)
        .Field("scoreFeedItemPrefab", &ScoreFeedPanel::scoreFeedItemPrefab)
        .Field("container", &ScoreFeedPanel::container)
        .Field("separation", &ScoreFeedPanel::separation)
        .Field("spawnInterval", &ScoreFeedPanel::spawnInterval)
        .Field("disappearTime", &ScoreFeedPanel::disappearTime)
        .Field("scoreFeedItemMoveSpeed", &ScoreFeedPanel::scoreFeedItemMoveSpeed)
        .Field("totalScoreCanvasGroup", &ScoreFeedPanel::totalScoreCanvasGroup)
        .Field("totalScoreText", &ScoreFeedPanel::totalScoreText)
        .Field("totalScoreFadeOutDuration", &ScoreFeedPanel::totalScoreFadeOutDuration);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void AddScoreFeedItem(const ScoreFeedItemData& data);
  void Return(ScoreFeedItem* item);
};

class KillIndicatorItem final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KillIndicatorItem, engine::Behaviour, "Korvane.UI.KillIndicatorItem")

 public:
  engine::Ref<engine::Text> descriptionText;
  float alpha() const;
  void SetAlpha(float alpha);
  // Shows the text; the item is as wide as the label's text with the label's margin each side.
  void Setup(const std::string& description);
  float height() const;
  static void DeclareFields(engine::Fields<KillIndicatorItem>& f) {
    f.Field("descriptionText", &KillIndicatorItem::descriptionText);
  }
};

struct KillInidcation {
  bool initialized = false;
  engine::Ref<KillIndicatorItem> item;
  float disappearTime = 0;
};

class KillIndicatorPanel final : public Singleton<KillIndicatorPanel> {
  KORVANE_DECLARE_TYPE(KillIndicatorPanel, engine::Behaviour, "Korvane.UI.KillIndicatorPanel")

 public:
  engine::Ref<ObjectPooling::SpawnPool> killIndicatorItemSpawnPool;
  engine::Ref<engine::GameObject> killIndicatorItemPrefab;
  engine::Ref<engine::RectTransform> container;
  float seperation = 5;
  float showDuration = 3;
  float fadeoutTime = 0.15f;
  float itemMoveSpeed = 150;
  std::vector<KillInidcation> killIndications;
  std::deque<std::string> killInidicationQueue;
  bool refreshLayout = false;

  void IndicateKill(const std::string& description);

  static void DeclareFields(engine::Fields<KillIndicatorPanel>& f) {
    f.Field("killIndicatorItemSpawnPool", &KillIndicatorPanel::killIndicatorItemSpawnPool)
        .Field("killIndicatorItemPrefab", &KillIndicatorPanel::killIndicatorItemPrefab)
        .Field("container", &KillIndicatorPanel::container)
        .Field("seperation", &KillIndicatorPanel::seperation)
        .Field("showDuration", &KillIndicatorPanel::showDuration)
        .Field("fadeoutTime", &KillIndicatorPanel::fadeoutTime)
        .Field("itemMoveSpeed", &KillIndicatorPanel::itemMoveSpeed);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Return(KillIndicatorItem* item);
};

class MedalFeed : public Singleton<MedalFeed> {
  KORVANE_DECLARE_TYPE(MedalFeed, engine::Behaviour, "Korvane.UI.MedalFeed")

 public:
  float intervalBetweenFeeds = 0.15f;
  std::deque<const MedalFeedItem*> medalFeedQueue;
  engine::Ref<engine::GameObject> currentMedalFeed;
  float nextFeedTime = 0;
  engine::Event<const MedalFeedItem&> onMedalAdded;
  // The pop-up template of a medal: by default its bundle asset. Null: the medal has none.
  std::function<const engine::GameObject*(const MedalFeedItem&)> templateOf;

  void AddMedalFeed(const MedalFeedItem& medalFeedItem);
  virtual void OnMedalFeedInstantiated(engine::GameObject* /*medalFeed*/) {}

  static void DeclareFields(engine::Fields<MedalFeed>& f) {
    f.Field("intervalBetweenFeeds", &MedalFeed::intervalBetweenFeeds);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

class MedalFeedCollector final : public Singleton<MedalFeedCollector> {
  KORVANE_DECLARE_TYPE(MedalFeedCollector, engine::Behaviour, "Korvane.UI.MedalFeedCollector")

 public:
  std::vector<const MedalFeedItem*> allMedals;
  int GetMedalCount(std::int32_t medalId) const;
  void OnMedalAdded(const MedalFeedItem& item) { allMedals.push_back(&item); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<MedalFeed> feed_;
  engine::EventToken token_;
};

struct MedalUIItem {
  engine::Ref<engine::GameObject> parent;
  engine::Ref<engine::Text> medalCountText;
  std::int32_t medalId = 0;
  static void DeclareFields(engine::Fields<MedalUIItem>& f) {
    f.Field("parent", &MedalUIItem::parent).Field("medalCountText", &MedalUIItem::medalCountText).Field("medalId", &MedalUIItem::medalId);
  }
};

class MedalsList final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MedalsList, engine::Behaviour, "Korvane.UI.MedalsList")

 public:
  std::vector<MedalUIItem> allMedals;
  bool init = false;
  static void DeclareFields(engine::Fields<MedalsList>& f) { f.Field("allMedals", &MedalsList::allMedals); }

 protected:
  void OnEnable() override;
};

}  // namespace Korvane::UI
