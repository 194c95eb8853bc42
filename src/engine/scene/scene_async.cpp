/*
 * Spreads a scene load over several frames. LoadSceneAsync only queues an operation; Advance then
 * moves it along in each frame's AsyncOperations phase and hands it to SceneManager::LoadScene,
 * and FinishActivations completes it in the SceneChanges phase. The queue belongs to the current
 * world, and activating_ carries an operation from one phase to the other.
 */
#include "engine/scene/scene_async.h"

#include <vector>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_internal.h"
#include "engine/scene/scene_registry.h"

namespace engine {

struct SceneAsync::Internal {
  Internal() {
    // Added after the scene manager's own callback, so the last step sees the scene that
    // the manager built in the same frame.
    detail::AttachSceneManager();
    World& world = World::Current();
    world.AddPhaseCallback(FramePhase::AsyncOperations, [this] { Advance(); });
    world.AddPhaseCallback(FramePhase::SceneChanges, [this] { FinishActivations(); });
  }

  void Advance() {
    const long long frame = Time::frameCount();
    for (auto& op : running) {
      if (op->activating_ || frame <= op->requestFrame_) continue;
      // Progress and activation take separate frames: a request in frame 10 shows 0.9 in frame 11
      // and is passed on in frame 12 at the earliest.
      if (op->progress() < 0.9f) {
        op->SetProgress(0.9f);
        continue;
      }
      if (op->allowSceneActivation) {
        SceneManager::LoadScene(op->name_, op->mode_);
        op->activating_ = true;
      }
    }
    if (!running.empty()) World::Current().RequestWakeAt(World::Current().realtimeSinceStartup());
  }

  void FinishActivations() {
    // Operations leave the queue before Complete runs their callbacks, since a callback may call
    // LoadSceneAsync and grow running during the loop.
    std::vector<std::shared_ptr<SceneLoadOperation>> finished;
    std::erase_if(running, [&](const std::shared_ptr<SceneLoadOperation>& op) {
      if (!op->activating_) return false;
      finished.push_back(op);
      return true;
    });
    for (auto& op : finished) op->Complete();
  }

  std::vector<std::shared_ptr<SceneLoadOperation>> running;
};

namespace {
WorldLocal<SceneAsync::Internal> asyncState;
}

std::shared_ptr<SceneLoadOperation> SceneAsync::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (SceneRegistry::IndexOf(name) < 0) {
    Debug::LogError("LoadSceneAsync: no scene named \"" + std::string(name) + "\" is registered");
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  op->mode_ = mode;
  op->requestFrame_ = Time::frameCount();
  asyncState.Get().running.push_back(op);
  World::Current().RequestWakeAt(World::Current().realtimeSinceStartup());
  return op;
}

}  // namespace engine
