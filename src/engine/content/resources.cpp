/*
 * Counts reclamation and collection requests per world and returns an operation that the content
 * queue completes in a later frame.
 */
#include "engine/content/resources.h"

#include "engine/content/content_internal.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

struct Counts {
  int reclamations = 0;
  int collections = 0;
};
WorldLocal<Counts> counts;

class ReclamationOperation : public AsyncOperation {
 public:
  void Finish() { Complete(); }
};

}  // namespace

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
  ++counts.Get().reclamations;
  auto op = std::make_shared<ReclamationOperation>();
  // The captured pointer keeps the operation alive if the caller drops it; returning true ends the
  // queued step.
  ContentInternal::Get().Queue([op] {
    op->Finish();
    return true;
  });
  return op;
}

int Resources::unloadUnusedAssetsCount() { return counts.Get().reclamations; }

void GC::Collect() { ++counts.Get().collections; }
int GC::collectionCount() { return counts.Get().collections; }

}  // namespace engine
