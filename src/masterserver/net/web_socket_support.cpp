#include "masterserver/net/web_socket_support.h"

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

struct UpdateRegistration::Hook final : IUpdatable {
  IUpdatable* target = nullptr;
  void Update() override {
    if (target != nullptr) target->Update();
  }
};

namespace {
// Stand-ins live as long as the world (after its objects, the runner among them, are gone):
// one per registration, a handful per process.
engine::WorldLocal<std::vector<std::unique_ptr<UpdateRegistration::Hook>>> hooks;
}  // namespace

void UpdateRegistration::Register() {
  if (hook_ != nullptr) return;
  auto hook = std::make_unique<Hook>();
  hook->target = &target_;
  hook_ = hook.get();
  hooks.Get().push_back(std::move(hook));
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  runner_ = &runner;
  runner.Add(hook_);
}

void UpdateRegistration::Unregister() {
  if (hook_ == nullptr) return;
  hook_->target = nullptr;
  // The runner may be gone already (its world is being torn down): nothing to leave then.
  if (WqUpdateRunner* runner = runner_.Get()) runner->Remove(hook_);
  hook_ = nullptr;
  runner_ = nullptr;
}

}  // namespace Vessik::Networking
