#pragma once
// A list panel of names for the list panel's test and benchmark: each row shows its name in
// its text element. Included by one file of each program (it registers its type inline).

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "foundation/object_pool.h"
#include "ui/toolkit/list_panel.h"

namespace namelistpanel {

struct NameRowInfo {
  engine::RectTransform* transform = nullptr;
  std::string element;
  engine::Text* label = nullptr;
};

class NameList : public Korvane::UI::ListPanel<std::string, NameRowInfo> {
  KORVANE_TYPE(NameList, engine::Behaviour, "Test.ListPanel.NameList")

 public:
  int updates = 0;
  void UpdateElements() override { ++updates; }

 protected:
  NameRowInfo OnAddListElement(const std::string& element, engine::GameObject* row) override {
    NameRowInfo info;
    info.label = row->GetComponent<engine::Text>();
    info.label->text = element;
    info.element = "not the element";  // the base puts the row's own element and transform
    return info;
  }
};

// A pool named "Rows" of the row template, making rows as they are asked for, without limit.
inline ObjectPooling::SpawnPool* MakeRowPool(engine::GameObject* row) {
  auto* pool = engine::GameObject::Create("Pool")->AddComponent<ObjectPooling::SpawnPool>();
  ObjectPooling::PoolObjectPrefabData data;
  data.prefab = engine::Ref<engine::GameObject>(row);
  data.preloadAmount = 0;
  data.limitInstance = false;
  pool->prefabs = {data};
  pool->Initialize("Rows", false);
  return pool;
}

}  // namespace namelistpanel
