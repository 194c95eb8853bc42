#pragma once
// AuthorityDistributionManager: hands the authority over registered networked objects to
// the players' connections, so that their simulation runs on a client, spread evenly: each
// undistributed object goes to the connection that owns the fewest of them, and no
// connection holds more than maxAuthorityDistributionCountPerConnection. A leaving player's
// objects go back to the pool and out to the others in the same pass. Server only (every
// operation does nothing elsewhere); one per scene, later ones destroy themselves.
//
// Players join and leave through PlayerConnectionEvents, which the game's network manager
// raises with each admitted player's connection. Objects that no longer exist on the server
// are dropped from the lists when a pass meets them.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"

namespace QeSynchronization {

// The admitted players' connections as they come and go (per world).
struct PlayerConnectionEvents {
  engine::Event<engine::NetworkConnection*> joined;
  engine::Event<engine::NetworkConnection*> left;
  static PlayerConnectionEvents& Current();
};

class AuthorityDistributionManager final : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(AuthorityDistributionManager, engine::NetworkBehaviour, "AuthorityDistributionManager")

 public:
  struct DistributedAuthorityObjectsOwner {
    engine::NetworkConnection* conn = nullptr;
    std::vector<std::uint32_t> ownedObjects;
  };

  static AuthorityDistributionManager* instance();

  int maxAuthorityDistributionCountPerConnection = 10;
  std::vector<std::uint32_t> undistributedAuthorityObjects;
  std::vector<std::uint32_t> distributedAuthorityObjects;
  std::vector<DistributedAuthorityObjectsOwner*> owners;  // sorted by each pass
  std::map<engine::NetworkConnection*, std::unique_ptr<DistributedAuthorityObjectsOwner>> ownersDictionary;

  void RegisterNetworkConnection(engine::NetworkConnection* connection);
  void UnregisterNetworkConnection(engine::NetworkConnection* connection);
  void RegisterDistributedAuthorityObject(engine::NetworkIdentity* networkIdentity);
  // Forgets the object; a client that holds its authority keeps it.
  void UnregisterDistributedAuthorityObject(engine::NetworkIdentity* networkIdentity);
  void TryDistributeAuthorities();

  // No replicated state.
  bool OnSerialize(engine::NetworkWriter&, bool) override { return false; }
  void OnDeserialize(engine::NetworkReader&, bool) override {}
  float GetNetworkSendInterval() const override { return 0; }

  static void DeclareFields(engine::Fields<AuthorityDistributionManager>& f) {
    f.Field("maxAuthorityDistributionCountPerConnection",
            &AuthorityDistributionManager::maxAuthorityDistributionCountPerConnection);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool subscribed_ = false;
  engine::EventToken joinedToken_, leftToken_;
};

}  // namespace QeSynchronization
