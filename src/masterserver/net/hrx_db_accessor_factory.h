#pragma once
// The master's database accessors, one per accessor interface: the database set-up
// registers them, the modules ask for the interface they need (accounts, profiles ...).

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Vessik::MasterServer {

class HrxDbAccessorFactory {
 public:
  // Registers `accessor` under the interface T, replacing (with a warning) an earlier one.
  template <class T>
  void SetAccessor(std::shared_ptr<T> accessor) {
    Store(typeid(T), std::move(accessor));
  }
  // The accessor registered under T; null when none is.
  template <class T>
  std::shared_ptr<T> GetAccessor() const {
    const auto found = accessors_.find(typeid(T));
    return found == accessors_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  void Store(const std::type_info& type, std::shared_ptr<void> accessor);

  std::unordered_map<std::type_index, std::shared_ptr<void>> accessors_;
};

}  // namespace Vessik::MasterServer
