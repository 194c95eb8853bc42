#pragma once
// The base of every master-server module (accounts, profiles, lobbies ...): a component that
// names the modules it needs and, once they are up, receives the host in Initialize, where
// it registers its handlers. The host initializes modules in dependency order (see
// ServerBehaviour::InitializeModules).
//
// Module types are the engine's registered types, so a dependency on a base module type is
// met by an initialized module of a derived type.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace Vessik::MasterServer {

class IServer;

class IServerModule {
 public:
  virtual ~IServerModule() = default;
  virtual const std::vector<const engine::TypeInfo*>& Dependencies() const = 0;
  virtual const std::vector<const engine::TypeInfo*>& OptionalDependencies() const = 0;
  virtual IServer* Server() const = 0;
  virtual void SetServer(IServer* server) = 0;
  virtual void Initialize(IServer& server) = 0;
};

class ServerModuleBehaviour : public engine::Behaviour, public IServerModule {
  KORVANE_DECLARE_TYPE(ServerModuleBehaviour, engine::Behaviour, "Vessik.MasterServer.ServerModuleBehaviour")

 public:
  const std::vector<const engine::TypeInfo*>& Dependencies() const override { return dependencies_; }
  const std::vector<const engine::TypeInfo*>& OptionalDependencies() const override {
    return optionalDependencies_;
  }
  IServer* Server() const override { return server_; }
  void SetServer(IServer* server) override { server_ = server; }
  // Does nothing here; a module registers its handlers in its own.
  void Initialize(IServer& server) override;

  // Called from a module's constructor or start-up.
  template <class T>
  void AddDependency() {
    dependencies_.push_back(&engine::TypeOf<T>());
  }
  template <class T>
  void AddOptionalDependency() {
    optionalDependencies_.push_back(&engine::TypeOf<T>());
  }

  // Keeps one live module object per module type in the world: when another object already
  // holds a module of this type, destroys this module's object and returns true; otherwise
  // registers this object for the type and returns false.
  bool DestroyIfExists();

 protected:
  ServerModuleBehaviour() = default;

 private:
  std::vector<const engine::TypeInfo*> dependencies_;
  std::vector<const engine::TypeInfo*> optionalDependencies_;
  IServer* server_ = nullptr;
};

}  // namespace Vessik::MasterServer
