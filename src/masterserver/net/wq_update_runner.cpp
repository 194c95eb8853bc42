#include "masterserver/net/wq_update_runner.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"

namespace Vessik::Networking {

namespace {
engine::WorldLocal<engine::Ref<WqUpdateRunner>> instance;
}

WqUpdateRunner& WqUpdateRunner::Instance() {
  engine::Ref<WqUpdateRunner>& current = instance.Get();
  if (!current) {
    engine::GameObject* object = engine::GameObject::Create("Update Runner");
    object->AddComponent<WqUpdateRunner>();  // Awake records it
  }
  return *current;
}

void WqUpdateRunner::Awake() {
  instance.Get() = this;
  engine::Object::DontDestroyOnLoad(gameObject());
}

void WqUpdateRunner::Add(IUpdatable* updatable) {
  if (std::find(addList_.begin(), addList_.end(), updatable) == addList_.end()) addList_.push_back(updatable);
}

void WqUpdateRunner::Remove(IUpdatable* updatable) { removeList_.push_back(updatable); }

void WqUpdateRunner::Update() {
  if (!addList_.empty()) {
    runnables_.insert(runnables_.end(), addList_.begin(), addList_.end());
    addList_.clear();
  }
  // Index loop: an update may add or remove (both only queue) while the pass runs.
  for (std::size_t i = 0; i < runnables_.size(); ++i) runnables_[i]->Update();
  if (!removeList_.empty()) {
    for (IUpdatable* removed : removeList_) {
      auto it = std::find(runnables_.begin(), runnables_.end(), removed);
      if (it != runnables_.end()) runnables_.erase(it);
    }
    removeList_.clear();
  }
}

void WqUpdateRunner::OnApplicationQuit() { applicationQuit_.Invoke(); }

}  // namespace Vessik::Networking
