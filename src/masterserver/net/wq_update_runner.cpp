#include "masterserver/net/wq_update_runner.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"

namespace Vessik::Networking {

namespace {
engine::WorldLocal<engine::Ref<WqUpdateRunner>> runner;
}

WqUpdateRunner& WqUpdateRunner::Instance() {
  engine::Ref<WqUpdateRunner>& current = runner.Get();
  if (!current) {
    engine::GameObject* object = engine::GameObject::Create("Update Runner");
    object->AddComponent<WqUpdateRunner>();  // Awake records it
  }
  return *current;
}

void WqUpdateRunner::Awake() {
  runner.Get() = this;
  engine::Object::DontDestroyOnLoad(gameObject());
}

void WqUpdateRunner::Add(IUpdatable* updatable) {
  if (std::find(addList_.begin(), addList_.end(), updatable) == addList_.end()) addList_.push_back(updatable);
}

// A removed updatable is never called again, not even later in a pass that is running: its
// owner may destroy it right after removing it. Its slot is cleared at once and the list is
// compacted after the pass.
void WqUpdateRunner::Remove(IUpdatable* updatable) {
  std::erase(addList_, updatable);
  std::replace(runnables_.begin(), runnables_.end(), updatable, static_cast<IUpdatable*>(nullptr));
  hasRemoved_ = true;
}

void WqUpdateRunner::Update() {
  if (!addList_.empty()) {
    runnables_.insert(runnables_.end(), addList_.begin(), addList_.end());
    addList_.clear();
  }
  // Index loop: an update may add (queued) or remove (cleared in place) while the pass runs.
  for (std::size_t i = 0; i < runnables_.size(); ++i)
    if (IUpdatable* runnable = runnables_[i]) runnable->Update();
  if (hasRemoved_) {
    std::erase(runnables_, nullptr);
    hasRemoved_ = false;
  }
}

void WqUpdateRunner::OnApplicationQuit() { applicationQuit_.Invoke(); }

}  // namespace Vessik::Networking

KORVANE_DEFINE_TYPE(Vessik::Networking::WqUpdateRunner)
