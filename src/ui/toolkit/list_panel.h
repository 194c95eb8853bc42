#pragma once
// ListPanel<T, K>: the base of the simple scrolling lists (score boards, server chooser, room
// and member lists, friends, mailbox, mission board, option menus). Every Refresh rebuilds the
// whole list: the rows of the last refresh go (back to spawnPool when one is set, else they are
// destroyed), and one row per element is made from elementPrefab under content, in the
// elements' order; OnAddListElement (the concrete list) sets a row up and returns its record
// K, whose transform and element the base then fills. After the rows exist the content's
// layout is rebuilt at once, UpdateElements runs, and with resetScroll the scroll bar goes to
// its top. Without a pool every refresh makes and destroys its rows; with one they are reused.
//
// K carries `engine::RectTransform* transform` and `T element` (and whatever the concrete
// list adds). The generic base is no registered type: a concrete list names engine::Behaviour
// as its base in its type line and declares the base's fields with its own. Main thread only.

#include <span>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"

namespace Korvane::UI {

template <class T, class K>
class ListPanel : public engine::Behaviour {
 public:
  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::Scrollbar> scrollbar;
  engine::Ref<ObjectPooling::SpawnPool> spawnPool;
  engine::Ref<engine::GameObject> elementPrefab;

  void Refresh(std::span<const T> elements, bool resetScroll = false) {
    Clear();
    for (const T& element : elements) AddRow(element);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content.Get());
    UpdateElements();
    if (resetScroll) ResetScroll();
  }
  void Refresh(const std::vector<T>& elements, bool resetScroll = false) {
    Refresh(std::span<const T>(elements), resetScroll);
  }

  void Clear() {
    for (const auto& ref : rows_) {
      engine::GameObject* row = ref.Get();
      if (!row) continue;
      if (auto* pool = spawnPool.Get()) pool->Despawn(row);
      else engine::Object::Destroy(row);
    }
    rows_.clear();
    elementsInfos.clear();
  }

  // The current rows' records; the same view follows later refreshes.
  const std::vector<K>& GetElementInfos() const { return elementsInfos; }

  // The top end of a vertical list.
  virtual void ResetScroll() {
    if (auto* bar = scrollbar.Get()) bar->SetValue(1);
  }
  virtual void UpdateElements() {}

 protected:
  virtual K OnAddListElement(const T& element, engine::GameObject* row) = 0;

  std::vector<K> elementsInfos;

 private:
  void AddRow(const T& element) {
    const engine::GameObject* prefab = elementPrefab.Get();
    if (!prefab) return;
    engine::GameObject* row = nullptr;
    if (auto* pool = spawnPool.Get())
      row = pool->Spawn(prefab, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, nullptr);
    else row = engine::Object::Instantiate(prefab);
    if (!row) return;  // a pool without the template logs it
    if (auto* area = content.Get()) row->transform()->SetParent(area->transform(), true);
    row->transform()->SetLocalScale(engine::Vector3{1, 1, 1});
    K info = OnAddListElement(element, row);
    info.transform = row->GetComponent<engine::RectTransform>();
    info.element = element;
    elementsInfos.push_back(std::move(info));
    rows_.emplace_back(row);
  }

  std::vector<engine::Ref<engine::GameObject>> rows_;  // elementsInfos' row objects
};

}  // namespace Korvane::UI
