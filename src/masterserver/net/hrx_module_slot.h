#pragma once
// A place in the facade for an API module that a layer above the framework provides (rooms,
// spawners, accounts, chat ...). That layer installs the module's factory at start-up; each
// facade made afterwards (one per world) asks the factory for its module over the shared
// connection. A slot whose module has no factory installed stays empty.

#include <functional>
#include <memory>
#include <utility>

#include "masterserver/net/client_socket.h"

namespace Vessik::MasterServer {

template <class T>
class HrxModuleSlot {
 public:
  using Factory = std::function<std::shared_ptr<T>(const std::shared_ptr<Networking::BaseClientSocket>& connection)>;

  // Process-wide, like the code it names; an empty factory removes the installed one.
  static void Install(Factory factory) { InstalledFactory() = std::move(factory); }
  static bool IsInstalled() { return static_cast<bool>(InstalledFactory()); }

  // Called by the facade, in its construction order.
  void Make(const std::shared_ptr<Networking::BaseClientSocket>& connection) {
    if (const Factory& factory = InstalledFactory()) module_ = factory(connection);
  }

  const std::shared_ptr<T>& Get() const { return module_; }
  T* operator->() const { return module_.get(); }
  T& operator*() const { return *module_; }
  explicit operator bool() const { return static_cast<bool>(module_); }

 private:
  static Factory& InstalledFactory() {
    static Factory factory;
    return factory;
  }

  std::shared_ptr<T> module_;
};

}  // namespace Vessik::MasterServer
