/*
 * Creates one persistent object per world on first use and runs the bundle subsystem's coroutines
 * on it, so a load can start from code that has no component of its own.
 */
#include "content/bundles/bundle_documents.h"

#include "engine/core/game_object.h"

namespace AssetBundles {
namespace {
engine::WorldLocal<engine::Ref<CoroutineHandler>> handler;
}

CoroutineHandler* CoroutineHandler::instance() {
  auto& held = handler.Get();
  // Later calls in the same world find the reference set and skip the creation.
  if (!held) {
    auto* go = engine::GameObject::Create("CoroutineHandler");
    engine::Object::DontDestroyOnLoad(go);
    held = engine::Ref<CoroutineHandler>(go->AddComponent<CoroutineHandler>());
  }
  return held.Get();
}

engine::RoutineHandle CoroutineHandler::StartStaticCoroutine(engine::Routine routine) {
  return instance()->StartCoroutine(std::move(routine));
}

void CoroutineHandler::StopStaticCoroutine(engine::RoutineHandle handle) { instance()->StopCoroutine(std::move(handle)); }

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::CoroutineHandler)
