/*
 * Turns match events into HUD items over later frames. Each feed's Awake installs a handler in
 * MatchFeeds::Current() that only queues, and LateUpdate does the spawning, layout and removal.
 * The score and kill feeds create and give back items through MakeItem and ReturnItem, while medal
 * pop-ups are plain copies. The collector listens to the medal feed's event, so it counts medals
 * as they are queued, and the medal list reads those counts once.
 */
#include "ui/hud/feeds.h"

#include <algorithm>
#include <cmath>

#include "content/bundles/asset_bundle_manager.h"
#include "content/items/effects.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "match/match_feeds.h"

namespace Korvane::UI {

namespace {

// An item from the pool when it has the template, else a copy; under `parent` at its
// origin, unrotated, at scale 1.
engine::GameObject* MakeItem(ObjectPooling::SpawnPool* pool, const engine::GameObject* prefab, engine::Transform* parent) {
  if (!prefab) return nullptr;
  engine::GameObject* item = nullptr;
  if (pool && pool->IsSpawnable(prefab)) item = pool->Spawn(prefab, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, parent);
  else item = engine::Object::Instantiate(prefab, parent);
  if (!item) return nullptr;
  // False keeps the local values instead of preserving the world position.
  if (parent && item->transform()->parent() != parent) item->transform()->SetParent(parent, false);
  // A pooled item can come back with the position of its last use, so the local transform is reset
  // before it is shown.
  item->transform()->SetLocalPosition({0, 0, 0});
  item->transform()->SetLocalRotation(engine::Quaternion::identity);
  item->transform()->SetLocalScale({1, 1, 1});
  item->SetActive(true);
  return item;
}

// Only items the pool counts as spawned go back to it; plain copies are destroyed. Callers can
// therefore pass either kind.
void ReturnItem(ObjectPooling::SpawnPool* pool, engine::GameObject* item) {
  if (!item) return;
  if (pool && pool->IsSpawned(item)) pool->Despawn(item);
  else engine::Object::Destroy(item);
}

float HeightOf(const engine::GameObject* item) {
  const auto* rect = item ? item->GetComponent<engine::RectTransform>() : nullptr;
  return rect ? rect->sizeDelta.y : 0;
}

float ContainerHeight(const engine::RectTransform* container) { return container ? container->sizeDelta.y : 0; }

// Moves at most step along the straight line and lands exactly on the target when it is within
// reach. From (0,0) to (3,4) with step 2.5 the distance is 5, giving (1.5,2). The zero test avoids
// a division by zero if step is negative.
engine::Vector2 MoveTowards(engine::Vector2 from, engine::Vector2 to, float step) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d <= step || d == 0) return to;
  return {from.x + dx / d * step, from.y + dy / d * step};
}

}  // namespace

// ---- score feed

void ScoreFeedItem::Setup(const std::string& description, std::int64_t score) {
  if (auto* t = descriptionText.Get()) t->text = description;
  if (auto* t = scoreText.Get()) t->text = std::to_string(score);
}

void ScoreFeedPanel::Awake() {
  Singleton::Awake();
  // A duplicate panel stops here, so the handler is installed only by the current instance.
  if (instance() != this) return;
  MatchFeeds::Current().scoreFeed = [](const std::string& text, std::int64_t score) {
    if (auto* panel = instance()) panel->Score(text, score);
  };
}

void ScoreFeedPanel::OnDestroy() {
  // A duplicate being destroyed must leave the live panel's handler in place.
  if (!instance() || instance() == this) MatchFeeds::Current().scoreFeed = nullptr;
  Singleton::OnDestroy();
}

void ScoreFeedPanel::Score(const std::string& description, std::int64_t score) {
  spawnScoreFeedItemDataQueue.push_back({description, score});
}

void ScoreFeedPanel::AddScoreFeedItem(const ScoreFeedItemData& data) {
  engine::Transform* parent = container ? container->transform() : transform();
  engine::GameObject* go = MakeItem(scoreFeedItemSpawnPool.Get(), scoreFeedItemPrefab.Get(), parent);
  ScoreFeedItem* item = go ? go->GetComponent<ScoreFeedItem>() : nullptr;
  if (!item) {
    // An item without the needed component is handed back and the event dropped; neither the spawn
    // time nor the total changes.
    ReturnItem(scoreFeedItemSpawnPool.Get(), go);
    return;
  }
  // New items start at the top of the stack, which is also the target of the newest one.
  if (auto* rect = go->GetComponent<engine::RectTransform>()) rect->anchoredPosition = {0, 0};
  spawnedScoreFeeditems.emplace_back(item);
  item->Setup(data.description, data.score);
  // This one time drives both the gap before the next item and the removal of the whole stack.
  lastSpawnTime = engine::Time::realtimeSinceStartup();
  totalScore += data.score;
  ++totalScoreAnimationPlays;
}

void ScoreFeedPanel::Return(ScoreFeedItem* item) {
  if (item) ReturnItem(scoreFeedItemSpawnPool.Get(), item->gameObject());
}

void ScoreFeedPanel::LateUpdate() {
  const float now = engine::Time::realtimeSinceStartup();
  // The steps below use these references unchecked, so items destroyed elsewhere must leave first.
  std::erase_if(spawnedScoreFeeditems, [](const auto& ref) { return !ref; });
  // 1. at most one new item a frame, spawnInterval apart
  if (!spawnScoreFeedItemDataQueue.empty() && now > lastSpawnTime + spawnInterval) {
    // The start value of lastSpawnTime lies so far back that the first event never waits. After a
    // spawn at 10.0 with an interval of 0.2, the next one comes in the first frame past 10.2.
    const ScoreFeedItemData data = spawnScoreFeedItemDataQueue.front();
    spawnScoreFeedItemDataQueue.pop_front();
    AddScoreFeedItem(data);
  }
  // 2. all go disappearTime after the last; else the stack keeps what fits
  if (now >= lastSpawnTime + disappearTime) {
    // Each new item restarts the wait for all of them: with disappearTime 4, items spawned at 10
    // and 13 leave together at 17.
    for (const auto& item : spawnedScoreFeeditems) Return(item.Get());
    spawnedScoreFeeditems.clear();
  } else {
    // Summing runs from the newest to the oldest, so the oldest are cut. With a limit of 100,
    // heights of 30 and separation 5 the sums are 35, 70 and 105; the third newest and everything
    // older goes back.
    float sum = 0;
    const float limit = ContainerHeight(container.Get());
    for (int i = static_cast<int>(spawnedScoreFeeditems.size()) - 1; i >= 0; --i) {
      sum += HeightOf(spawnedScoreFeeditems[i]->gameObject()) + separation;
      if (sum > limit) {
        for (int k = 0; k <= i; ++k) Return(spawnedScoreFeeditems[k].Get());
        spawnedScoreFeeditems.erase(spawnedScoreFeeditems.begin(), spawnedScoreFeeditems.begin() + i + 1);
        break;
      }
    }
  }
  // 3. the newest on top, older ones pushed down
  engine::Vector2 target{0, 0};
  const float step = scoreFeedItemMoveSpeed * engine::Time::unscaledDeltaTime();
  // The vector is ordered oldest to newest, so this walks down from the top. With heights of 30
  // and separation 5 the targets are 0, -35 and -70.
  for (int i = static_cast<int>(spawnedScoreFeeditems.size()) - 1; i >= 0; --i) {
    engine::GameObject* go = spawnedScoreFeeditems[i]->gameObject();
    if (i != static_cast<int>(spawnedScoreFeeditems.size()) - 1)
      target.y -= HeightOf(spawnedScoreFeeditems[i + 1]->gameObject()) + separation;
    if (auto* rect = go->GetComponent<engine::RectTransform>())
      rect->anchoredPosition = MoveTowards(rect->anchoredPosition, target, step);
  }
  // 4. the total
  engine::CanvasGroup* group = totalScoreCanvasGroup.Get();
  float alpha = group ? group->alpha() : 0;
  // The total appears with the second item. Once visible it stays at full alpha, even if trimming
  // leaves a single item.
  if (now < lastSpawnTime + disappearTime) {
    if (spawnedScoreFeeditems.size() > 1 || alpha > engine::Mathf::Epsilon) alpha = 1;
  } else if (totalScoreFadeOutDuration > 0) {
    alpha = std::max(0.0f, alpha - engine::Time::deltaTime() / totalScoreFadeOutDuration);
  } else {
    // A duration of zero or less hides the total at once instead of dividing by it.
    alpha = 0;
  }
  if (group) group->SetAlpha(alpha);
  if (alpha <= engine::Mathf::Epsilon) {
    // The sum is cleared only when the total is hidden and the stack is empty. A lone first item
    // of 100 is thus remembered, and a following 50 shows "+150".
    if (spawnedScoreFeeditems.empty()) totalScore = 0;
  } else if (auto* label = totalScoreText.Get()) {
    // A negative sum brings its own minus sign, and zero is shown without a sign.
    label->text = totalScore > 0 ? "+" + std::to_string(totalScore) : std::to_string(totalScore);
  }
}

// ---- kill feed

float KillIndicatorItem::alpha() const {
  const auto* group = GetComponent<engine::CanvasGroup>();
  // An item without a CanvasGroup reports 1, so it leaves the panel by overflow and not by fading.
  return group ? group->alpha() : 1;
}
void KillIndicatorItem::SetAlpha(float a) {
  if (auto* group = GetComponent<engine::CanvasGroup>()) group->SetAlpha(a);
}
float KillIndicatorItem::height() const { return HeightOf(gameObject()); }

void KillIndicatorItem::Setup(const std::string& description) {
  engine::Text* label = descriptionText.Get();
  if (!label) return;
  label->text = description;
  // The text must be set before its preferred width is read. A label at x 10 with a text 180 wide
  // gives 2 * 10 + 180 = 200.
  if (auto* rect = GetComponent<engine::RectTransform>()) {
    rect->sizeDelta.x = 2 * label->transform()->localPosition().x + label->preferredWidth();
  }
}

void KillIndicatorPanel::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  MatchFeeds::Current().killIndicator = [](const std::string& text) {
    if (auto* panel = instance()) panel->IndicateKill(text);
  };
}

void KillIndicatorPanel::OnDestroy() {
  if (!instance() || instance() == this) MatchFeeds::Current().killIndicator = nullptr;
  Singleton::OnDestroy();
}

void KillIndicatorPanel::IndicateKill(const std::string& description) { killInidicationQueue.push_back(description); }

void KillIndicatorPanel::Return(KillIndicatorItem* item) {
  if (item) ReturnItem(killIndicatorItemSpawnPool.Get(), item->gameObject());
}

void KillIndicatorPanel::LateUpdate() {
  const float now = engine::Time::time();
  // Entries whose item was destroyed elsewhere go first, because the code below uses the item
  // unchecked.
  std::erase_if(killIndications, [](const KillInidcation& k) { return !k.item; });
  // 1. every queued line becomes an item
  engine::Transform* parent = container ? container->transform() : transform();
  // Unlike the score feed, this one empties its whole queue in a single frame.
  while (!killInidicationQueue.empty()) {
    const std::string description = std::move(killInidicationQueue.front());
    killInidicationQueue.pop_front();
    engine::GameObject* go = MakeItem(killIndicatorItemSpawnPool.Get(), killIndicatorItemPrefab.Get(), parent);
    KillIndicatorItem* item = go ? go->GetComponent<KillIndicatorItem>() : nullptr;
    if (!item) {
      ReturnItem(killIndicatorItemSpawnPool.Get(), go);
      // The line was already taken off the queue, so a failed item drops it and the loop moves on.
      continue;
    }
    // A pooled item may return faded out; without this reset the next step would remove it
    // immediately.
    item->SetAlpha(1);
    item->Setup(description);
    killIndications.push_back({false, engine::Ref<KillIndicatorItem>(item), now + showDuration});
  }
  // 2. faded items go, then what does not fit, oldest first
  std::erase_if(killIndications, [this](const KillInidcation& k) {
    // The alpha is set in step 3, so a faded item leaves in the following frame. Doing this before
    // the height sum keeps it from pushing out visible lines.
    if (k.item->alpha() >= 0.01f) return false;
    Return(k.item.Get());
    return true;
  });
  refreshLayout = false;
  float sum = 0;
  const float limit = ContainerHeight(container.Get());
  for (int i = static_cast<int>(killIndications.size()) - 1; i >= 0; --i) {
    sum += killIndications[i].item->height() + seperation;
    if (sum > limit) {
      // When old lines are cut, the rest jump to their new places in this frame instead of
      // sliding.
      refreshLayout = true;
      for (int k = 0; k <= i; ++k) Return(killIndications[k].item.Get());
      killIndications.erase(killIndications.begin(), killIndications.begin() + i + 1);
      break;
    }
  }
  // 3. the oldest on top, new ones join at the bottom
  engine::Vector3 target{0, 0, 0};
  const float step = itemMoveSpeed * engine::Time::deltaTime();
  for (std::size_t i = 0; i < killIndications.size(); ++i) {
    KillInidcation& k = killIndications[i];
    // Each target lies below the previous item: heights of 30 with a separation of 5 give 0, -35
    // and -70.
    if (i > 0) target.y -= killIndications[i - 1].item->height() + seperation;
    engine::Transform* t = k.item->transform();
    // A new item is placed directly at its target, so it does not slide in from the origin. Fading
    // is not advanced in such a frame.
    if (!k.initialized || refreshLayout) {
      t->SetLocalPosition(target);
      k.initialized = true;
    } else {
      const engine::Vector3 p = t->localPosition();
      const engine::Vector2 moved = MoveTowards({p.x, p.y}, {target.x, target.y}, step);
      t->SetLocalPosition({moved.x, moved.y, 0});
      if (now > k.disappearTime) {
        // With a fadeoutTime of 0.15, an item 0.06 past its disappearTime gets a fade of 0.4 and
        // an alpha of 0.6. A time of zero or less makes it vanish in one step.
        const float fade = fadeoutTime > 0 ? (now - k.disappearTime) / fadeoutTime : 1;
        k.item->SetAlpha(std::clamp(1 - fade, 0.0f, 1.0f));
      }
    }
  }
}

// ---- medals

void MedalFeed::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  // A templateOf assigned before Awake is kept; the bundle lookup is only the default.
  if (!templateOf) {
    templateOf = [](const MedalFeedItem& medal) -> const engine::GameObject* {
      if (medal.feedTemplate.empty()) return nullptr;
      auto asset = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(medal.feedTemplate.bundleName,
                                                                                      medal.feedTemplate.assetName);
      return asset ? asset->gameObject.Get() : nullptr;
    };
  }
  MatchFeeds::Current().medalFeed = [](const MedalFeedItem& medal) {
    if (auto* feed = instance()) feed->AddMedalFeed(medal);
  };
}

void MedalFeed::OnDestroy() {
  if (!instance() || instance() == this) MatchFeeds::Current().medalFeed = nullptr;
  Singleton::OnDestroy();
}

void MedalFeed::AddMedalFeed(const MedalFeedItem& medalFeedItem) {
  // The queue stores the address, and the collector does the same for as long as it exists, so the
  // medal object must outlive both.
  medalFeedQueue.push_back(&medalFeedItem);
  // Listeners hear of the medal now, before its pop-up and even if that is dropped later for want
  // of a template.
  onMedalAdded.Invoke(medalFeedItem);
}

void MedalFeed::LateUpdate() {
  const float now = engine::Time::time();
  // The difference is the moment the pop-up's duration ends. Spawned at 10 with duration 2 and
  // interval 0.15, nextFeedTime is 12.15: the pop-up goes after 12 and the next may come after
  // 12.15.
  if (currentMedalFeed && now > nextFeedTime - intervalBetweenFeeds) {
    engine::Object::Destroy(currentMedalFeed.Get());
    currentMedalFeed = nullptr;
  }
  if (now <= nextFeedTime || medalFeedQueue.empty()) return;
  const MedalFeedItem* medal = medalFeedQueue.front();
  medalFeedQueue.pop_front();
  const engine::GameObject* prefab = templateOf ? templateOf(*medal) : nullptr;
  if (!prefab) {
    engine::Debug::LogWarning("MedalFeed: medal " + std::to_string(medal->GetID()) + " has no pop-up template; dropped");
    // nextFeedTime is unchanged, so the next queued medal can be tried in the following frame.
    return;
  }
  nextFeedTime = now + medal->duration + intervalBetweenFeeds;
  engine::GameObject* popup = engine::Object::Instantiate(prefab, transform());
  popup->transform()->SetLocalPosition({0, 0, 0});
  popup->transform()->SetLocalRotation(engine::Quaternion::identity);
  popup->SetActive(true);
  currentMedalFeed = engine::Ref<engine::GameObject>(popup);
  if (const SoundItem* sound = medal->sound.get())
    if (const auto& play = MatchFeeds::Current().sound) play(*sound);
  // The hook runs last, when the pop-up is active and already stored in currentMedalFeed.
  OnMedalFeedInstantiated(popup);
}

// The feed must exist by now, since this is the only attempt to subscribe. Medals added earlier
// are not collected.
void MedalFeedCollector::Start() {
  MedalFeed* feed = MedalFeed::instance();
  if (!feed) {
    engine::Debug::LogWarning("MedalFeedCollector: no medal feed in the scene; no medals are collected");
    return;
  }
  // The reference lets OnDestroy notice a feed that was destroyed first and skip the unsubscribe.
  feed_ = engine::Ref<MedalFeed>(feed);
  token_ = feed->onMedalAdded.Subscribe([this](const MedalFeedItem& item) { OnMedalAdded(item); });
}

void MedalFeedCollector::OnDestroy() {
  if (MedalFeed* feed = feed_.Get()) feed->onMedalAdded.Unsubscribe(token_);
  Singleton::OnDestroy();
}

int MedalFeedCollector::GetMedalCount(std::int32_t medalId) const {
  return static_cast<int>(std::count_if(allMedals.begin(), allMedals.end(), [medalId](const MedalFeedItem* m) {
    // allMedals has one entry per award, so repeats add up. Comparing as 64-bit values keeps an
    // unsigned ID above the int32 range from matching a negative medalId.
    return static_cast<std::int64_t>(m->GetID()) == medalId;
  }));
}

void MedalsList::OnEnable() {
  // The labels are filled on the first enable only, so medals collected afterwards do not change
  // them. Without a collector every label reads "X0".
  if (init) return;
  init = true;
  const MedalFeedCollector* collector = MedalFeedCollector::instance();
  for (const MedalUIItem& entry : allMedals)
    if (auto* label = entry.medalCountText.Get())
      label->text = "X" + std::to_string(collector ? collector->GetMedalCount(entry.medalId) : 0);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::ScoreFeedItem)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreFeedPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::KillIndicatorItem)
KORVANE_DEFINE_TYPE(Korvane::UI::KillIndicatorPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::MedalFeed)
KORVANE_DEFINE_TYPE(Korvane::UI::MedalFeedCollector)
KORVANE_DEFINE_TYPE(Korvane::UI::MedalsList)
