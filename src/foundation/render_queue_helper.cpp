/*
 * Swaps the materials of registered renderer groups for copies with a chosen render queue, and
 * swaps the recorded ones back. Register stores each renderer's materials under an id;
 * SetRenderQueue and Reset work from that record, not from what the renderer shows at the time.
 * Copies travel between a free queue per shared material and the records that use them, and each
 * of these calls returns a group's copies before doing anything else. The layer functions at the
 * end are separate and share only the per-world state.
 */
#include "foundation/render_queue_helper.h"

#include <deque>
#include <map>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "foundation/object_pool.h"

namespace Korvane {

namespace {

using MaterialList = std::vector<std::shared_ptr<engine::Material>>;
using RecordList = std::vector<RenderQueueHelper::RegisteredRenderer>;
using FreeQueue = std::deque<std::shared_ptr<engine::Material>>;

struct State {
  // The queue pointers stay valid because std::map does not move its elements and none is erased
  // here.
  std::unordered_map<const engine::Material*, FreeQueue*> instanceMaterialsPoolDict;  // copy -> its queue
  // Keyed by the shared material itself, held, so an address is never reused for another.
  std::map<std::shared_ptr<engine::Material>, FreeQueue> sharedMaterialsPoolDict;
  std::map<int, std::unique_ptr<RecordList>> registeredsDict;
  // Holds the next id to hand out: Register returns it and then raises it, and ids are not reused
  // after Unregister.
  int lastID = 0;
  std::map<std::size_t, MaterialList> materialArrayDict;
  std::vector<engine::Renderer*> scratch;
};
engine::WorldLocal<State> state;

std::unique_ptr<MaterialList> ObtainList() {
  auto list = QeUtility::ObjectPool<MaterialList>::Obtain();
  list->clear();
  return list;
}

// Returns each copy to the queue it was made for and empties the record's list, so a second call
// in a row finds nothing to return.
void GiveBack(State& s, RecordList& records) {
  for (auto& record : records) {
    for (auto& copy : *record.instanceMaterials) {
      auto it = s.instanceMaterialsPoolDict.find(copy.get());
      if (it != s.instanceMaterialsPoolDict.end()) it->second->push_back(std::move(copy));
    }
    record.instanceMaterials->clear();
  }
}

RecordList* Find(State& s, int id) {
  auto it = s.registeredsDict.find(id);
  return it == s.registeredsDict.end() ? nullptr : it->second.get();
}

}  // namespace

int RenderQueueHelper::Register(const std::vector<engine::Renderer*>& renderers) {
  State& s = state.Get();
  const int id = s.lastID++;
  auto records = QeUtility::ObjectPool<RecordList>::Obtain();
  records->clear();
  for (engine::Renderer* r : renderers) {
    RegisteredRenderer record;
    record.renderer = r;
    record.sharedMaterials = ObtainList();
    // A null renderer still gets a record, with empty lists, and is passed over when materials are
    // applied.
    if (r) *record.sharedMaterials = r->sharedMaterials();
    record.instanceMaterials = ObtainList();
    records->push_back(std::move(record));
  }
  s.registeredsDict[id] = std::move(records);
  return id;
}

void RenderQueueHelper::SetRenderQueue(int id, int renderQueue) {
  State& s = state.Get();
  RecordList* records = Find(s, id);
  if (!records) return;
  // Returning the whole group first lets a switch reuse its own copies. Two renderers with one
  // material A create two copies on the first call; a second call puts both back and takes both
  // out, creating none.
  GiveBack(s, *records);
  for (auto& record : *records) {
    // One array serves all renderers with this many materials. Every slot is written below, so
    // nothing remains from the previous user.
    MaterialList& array = s.materialArrayDict[record.sharedMaterials->size()];
    array.resize(record.sharedMaterials->size());
    for (std::size_t i = 0; i < record.sharedMaterials->size(); ++i) {
      const std::shared_ptr<engine::Material>& shared = (*record.sharedMaterials)[i];
      if (!shared) {
        // An empty slot stays empty to keep the others in position. With materials A, null, B the
        // array holds three entries but instanceMaterials only two.
        array[i] = nullptr;
        continue;
      }
      FreeQueue& queue = s.sharedMaterialsPoolDict[shared];
      std::shared_ptr<engine::Material> copy;
      if (!queue.empty()) {
        copy = std::move(queue.front());
        queue.pop_front();
      } else {
        copy = std::make_shared<engine::Material>(*shared);
        s.instanceMaterialsPoolDict[copy.get()] = &queue;
      }
      // Set on reused copies too, since they carry the queue number of their last use.
      copy->renderQueue = renderQueue;
      record.instanceMaterials->push_back(copy);
      array[i] = std::move(copy);
    }
    if (engine::Renderer* r = record.renderer.Get()) r->SetSharedMaterials(array);
  }
}

void RenderQueueHelper::Reset(int id) {
  State& s = state.Get();
  RecordList* records = Find(s, id);
  if (!records) return;
  GiveBack(s, *records);
  for (auto& record : *records)
    if (engine::Renderer* r = record.renderer.Get()) r->SetSharedMaterials(*record.sharedMaterials);
}

void RenderQueueHelper::Unregister(int id) {
  State& s = state.Get();
  auto it = s.registeredsDict.find(id);
  if (it == s.registeredsDict.end()) return;
  // Must come before the lists are released, as the records are the way back from a group to its
  // copies.
  GiveBack(s, *it->second);
  for (auto& record : *it->second) {
    record.sharedMaterials->clear();
    QeUtility::ObjectPool<MaterialList>::Release(std::move(record.sharedMaterials));
    QeUtility::ObjectPool<MaterialList>::Release(std::move(record.instanceMaterials));
  }
  it->second->clear();
  QeUtility::ObjectPool<RecordList>::Release(std::move(it->second));
  s.registeredsDict.erase(it);
}

int RenderQueueHelper::FreeCopies(const engine::Material* shared) {
  // Walks the map because its keys are shared_ptr and the caller has a raw pointer. Copies in use
  // by a group are not counted, and a material never copied gives 0.
  State& s = state.Get();
  for (const auto& [material, queue] : s.sharedMaterialsPoolDict)
    if (material.get() == shared) return static_cast<int>(queue.size());
  return 0;
}

void RendererUtility::SetRenderersLayer(engine::Transform* parent, int layer) {
  if (!parent) return;
  // The vector is kept in the state so that its capacity is reused between calls.
  auto& renderers = state.Get().scratch;
  parent->gameObject()->GetComponentsInChildren(renderers, true);
  for (engine::Renderer* r : renderers) r->gameObject()->SetLayer(layer);
}

void RendererUtility::SetRenderersLayer(engine::Transform* parent, int layer, engine::Transform* probeAnchor) {
  if (!parent) return;
  auto& renderers = state.Get().scratch;
  parent->gameObject()->GetComponentsInChildren(renderers, true);
  for (engine::Renderer* r : renderers) {
    r->gameObject()->SetLayer(layer);
    r->SetProbeAnchor(probeAnchor);
  }
}

}  // namespace Korvane
