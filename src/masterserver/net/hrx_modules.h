#pragma once
// One place of the facade (Hrx::Client(), Hrx::Server(), Hrx::Security()) holding API modules
// by their type. The framework names none of them: the layer that owns a module installs it
// at start-up (Hrx::Install) and its users ask for it by type,
//
//   if (auto rooms = Hrx::Client().Get<HrxRoomsClient>()) rooms->GetAccess(...);
//
// so a new module needs nothing here.

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Vessik::MasterServer {

class HrxModules {
 public:
  HrxModules() = default;
  HrxModules(const HrxModules&) = delete;
  HrxModules& operator=(const HrxModules&) = delete;
  // Newest first: a module may use the ones installed before it until it is gone.
  ~HrxModules() {
    while (!modules_.empty()) modules_.pop_back();
  }

  // The module installed as exactly T (not as a base or a derived type); null when none is.
  template <class T>
  std::shared_ptr<T> Get() const {
    for (const auto& [type, module] : modules_) {
      if (type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(module);
    }
    return nullptr;
  }

 private:
  friend class Hrx;

  // Replaces the module of the same type; a null module only removes it.
  void Put(std::type_index type, std::shared_ptr<void> module) {
    // Destroyed only once the list is whole again, in case its destructor asks the facade.
    std::shared_ptr<void> replaced;
    for (auto it = modules_.begin(); it != modules_.end(); ++it) {
      if (it->first != type) continue;
      replaced = std::move(it->second);
      modules_.erase(it);
      break;
    }
    if (module) modules_.emplace_back(type, std::move(module));
  }

  // Few modules per place: a list keeps them in the order they came.
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> modules_;
};

}  // namespace Vessik::MasterServer
