// Refreshing a list panel of 1,000 and of 3,000 rows: with an object pool, whose rows each
// refresh reuses, against the same rows made once per refresh without one (and destroyed at
// the frame's end). Each iteration is one refresh and one frame; the cost per row should not
// grow with the rows.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"
#include "foundation/object_pool.h"
#include "ui/toolkit/name_list_panel.h"

namespace {

using namelistpanel::NameList;

NameList* MakeList(bool pooled) {
  auto* row = engine::GameObject::Create("Row");
  row->AddComponent<engine::RectTransform>();
  row->AddComponent<engine::Text>();
  row->AddComponent<engine::Image>();
  auto* object = engine::GameObject::Create("List");
  auto* content = engine::GameObject::Create("Content", object->transform());
  auto* list = object->AddComponent<NameList>();
  list->content = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
  list->elementPrefab = engine::Ref<engine::GameObject>(row);
  if (pooled) list->spawnPool = engine::Ref<ObjectPooling::SpawnPool>(namelistpanel::MakeRowPool(row));
  return list;
}

void Refreshes(benchmark::State& state, bool pooled) {
  engine::testing::Driver d;
  std::vector<std::string> names;
  for (int64_t i = 0; i < state.range(0); ++i) names.push_back("Player " + std::to_string(i));
  NameList* list = MakeList(pooled);
  list->Refresh(names);  // the pool holds its rows from here on
  d.Step();
  for (auto _ : state) {
    list->Refresh(names);
    d.Step();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_ListRefreshPooled(benchmark::State& state) { Refreshes(state, true); }
void BM_ListRefreshUnpooled(benchmark::State& state) { Refreshes(state, false); }

BENCHMARK(BM_ListRefreshPooled)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRefreshUnpooled)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
