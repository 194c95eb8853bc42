// The content set at start-up (from the data folder and from built bundles, with the heap
// it keeps), item lookup by identifier, and a pool spawn and despawn next to a plain
// instantiate and destroy.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <random>

#include "content/settings/bundle_document_source.h"
#include "content/settings/content_set.h"
#include "engine/content/bundle_builder.h"
#include "engine/core/debug.h"
#include "engine/testing/driver.h"
#include "foundation/object_pool.h"

namespace {

// The bytes malloc has handed out and not yet got back, so the difference of two readings is what
// was allocated between them and is still held.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Makes one more load outside the timed loop and reads the heap while its result is still alive:
// what the load allocated and freed on its way drops out, and what the content set holds stays in.
// A load that failed marks the whole run as an error, with the loader's own text.
void ReportKeptHeap(benchmark::State& state, Korvane::ContentLoadResult (*load)()) {
  const std::size_t before = HeapInUse();
  auto kept = load();
  state.counters["kept_bytes"] = static_cast<double>(HeapInUse() - before);
  if (!kept.ok()) state.SkipWithError(kept.ErrorText().c_str());
}

Korvane::ContentLoadResult FromFolder() { return Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR); }

const std::filesystem::path& BuiltBundles() {
  // A function-local static: the bundles are built on the first call, and later calls in the
  // process get the same path back.
  static const std::filesystem::path platform = [] {
    const auto out = std::filesystem::temp_directory_path() / "korvane_content_bench";
    // Cleared first, so that no bundle left by an earlier run is mixed with the ones built now.
    std::filesystem::remove_all(out);
    engine::BuildBundles({KORVANE_DATA_DIR, out, "Android", ""});
    return out / "Android";
  }();
  return platform;
}

Korvane::ContentLoadResult FromBundles() { return Korvane::LoadContentSetFromBundles(BuiltBundles()); }

// One road per source: the folder of documents, or the archives the bundle build made.
template <Korvane::ContentLoadResult (*Load)()>
void BM_LoadContentSet(benchmark::State& state) {
  engine::testing::Driver d;
  for (auto _ : state) {
    // The result ends with each iteration, so its destruction is part of the measured time.
    auto result = Load();
    benchmark::DoNotOptimize(result.content);
  }
  // After the loop, so that what only the first load sets up, such as the static path in
  // BuiltBundles, is not counted as kept.
  ReportKeptHeap(state, Load);
}
BENCHMARK_TEMPLATE(BM_LoadContentSet, &FromFolder)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadContentSet, &FromBundles)->Unit(benchmark::kMillisecond);

void BM_ItemLookupById(benchmark::State& state) {
  const auto result = FromFolder();
  std::vector<uint32_t> ids;
  for (const auto& item : result.content->itemDatabase.GetItems())
    if (item) ids.push_back(item->id);
  ids.push_back(9999);  // a miss now and then
  std::mt19937 random(7);
  std::vector<uint32_t> order(4096);
  // A fixed seed gives the same order in each run, drawn ahead so that the generator is not timed.
  // The 9999 entry means ids is not empty here, so the modulo has no zero divisor.
  for (auto& id : order) id = ids[random() % ids.size()];
  std::size_t i = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: i = 4096 reads entry 0 again.
    benchmark::DoNotOptimize(result.content->itemDatabase.GetItemByID(order[i++ & 4095]));
  }
}
BENCHMARK(BM_ItemLookupById);

// A parent with three children, four objects to copy, left inactive as a template. Both spawn
// benchmarks use it, so their times compare.
engine::GameObject* MakeTemplate() {
  auto* bullet = engine::GameObject::Create("Bullet");
  for (int i = 0; i < 3; ++i) engine::GameObject::Create("Part", bullet->transform());
  bullet->SetActive(false);
  return bullet;
}

void BM_PoolSpawnDespawn(benchmark::State& state) {
  engine::testing::Driver d;
  engine::GameObject* bullet = MakeTemplate();
  auto* pool = engine::GameObject::Create("Pool")->AddComponent<ObjectPooling::SpawnPool>();
  ObjectPooling::PoolObjectPrefabData data;
  data.prefab = bullet;
  data.preloadAmount = 16;
  // One shot is out at a time, since each is despawned before the next spawn, so the limit of 16
  // is not reached.
  data.limitAmount = 16;
  pool->prefabs = {data};
  pool->Initialize("Bench", false);
  for (auto _ : state) {
    engine::GameObject* shot = pool->Spawn(bullet, engine::Vector3(1, 2, 3), engine::Quaternion::identity);
    pool->Despawn(shot);
  }
}
BENCHMARK(BM_PoolSpawnDespawn);

void BM_InstantiateDestroy(benchmark::State& state) {
  engine::testing::Driver d;
  engine::GameObject* bullet = MakeTemplate();
  for (auto _ : state) {
    auto* shot = engine::Object::Instantiate(bullet, engine::Vector3(1, 2, 3), engine::Quaternion::identity);
    shot->SetActive(true);
    // Destroyed at once, within the iteration: no frame is stepped in this loop that could carry
    // out a deferred destroy.
    engine::Object::DestroyImmediate(shot);
  }
}
BENCHMARK(BM_InstantiateDestroy);

}  // namespace
