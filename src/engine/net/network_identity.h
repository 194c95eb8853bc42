#pragma once
// NetworkIdentity: what makes an object networked. The server gives it a netId when it is
// spawned (never reused while the server runs); clients make their copy from the template
// registered under its assetId, or find the scene object with its sceneId.
//
// Ownership: a player object belongs to the connection that added it; any other object may
// be handed to a client with AssignClientAuthority and taken back with
// RemoveClientAuthority. hasAuthority is true on the server for objects no client owns, and
// on the client that owns the object.
//
// Observers: the connections that see the object. Admission of a newly ready
// connection needs every networked component to agree (OnCheckObserver). A rebuild starts
// from an empty set that the components fill (OnRebuildObservers); when none of them fills
// it, the initial rebuild admits every ready connection and later rebuilds change nothing.

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/net/network_connection.h"

namespace engine {

class NetworkBehaviour;

class NetworkIdentity final : public Behaviour {
  KORVANE_DECLARE_TYPE(NetworkIdentity, Behaviour, "NetworkIdentity")

 public:
  std::uint32_t netId() const { return netId_; }
  // The template's hash (see ClientScene::RegisterPrefab); 0 for scene objects.
  std::uint32_t assetId() const { return assetId_; }
  void SetAssetId(std::uint32_t assetId) { assetId_ = assetId; }
  // Non-zero for an object that is part of a scene on both ends.
  std::uint32_t sceneId() const { return sceneId_; }
  void SetSceneId(std::uint32_t sceneId) { sceneId_ = sceneId; }

  // Spawned only on the server, never sent to clients.
  bool serverOnly = false;
  // The owning client (not the server) moves it.
  bool localPlayerAuthority = false;

  bool isServer() const { return isServer_; }
  bool isClient() const { return isClient_; }
  bool hasAuthority() const { return hasAuthority_; }
  bool isLocalPlayer() const { return isLocalPlayer_; }
  std::int16_t playerControllerId() const { return playerControllerId_; }
  // Server: the connection of the client that owns it (null when none).
  NetworkConnection* connectionToClient() const { return connectionToClient_; }
  // Client: the connection to the server it came from.
  NetworkConnection* connectionToServer() const { return connectionToServer_; }
  NetworkConnection* clientAuthorityOwner() const { return clientAuthorityOwner_; }
  const std::set<NetworkConnection*>& observers() const { return observers_; }
  // Its networked components, in component order (the index is the one on the wire).
  const std::vector<NetworkBehaviour*>& NetworkBehaviours();

  // Server: hands authority to the client of `conn` (not for player objects, nor while
  // another client holds it); the client hears OnStartAuthority. False (logged) otherwise.
  bool AssignClientAuthority(NetworkConnection* conn);
  // Server: takes it back from `conn`, which must hold it; OnStopAuthority on that client.
  bool RemoveClientAuthority(NetworkConnection* conn);

  // Server: recomputes the observers (see above); sends spawns and hides for the change.
  void RebuildObservers(bool initialize);

  // ---- the layer's own bookkeeping
  void SetNetId(std::uint32_t netId) { netId_ = netId; }
  void SetIsServer(bool value) { isServer_ = value; }
  void SetIsClient(bool value) { isClient_ = value; }
  void SetConnectionToClient(NetworkConnection* conn, std::int16_t playerControllerId);
  void SetConnectionToServer(NetworkConnection* conn) { connectionToServer_ = conn; }
  void SetClientAuthorityOwner(NetworkConnection* conn) { clientAuthorityOwner_ = conn; }
  void SetLocalPlayer(std::int16_t playerControllerId);
  void ForceAuthority(bool authority);
  void OnStartServer();
  void OnStartClient();
  void OnStartAuthority();
  void OnStopAuthority();
  void OnStartLocalPlayer();
  void OnNetworkDestroy();
  // Tells the host's own client whether it sees the object.
  void OnSetLocalVisibility(bool visible);
  bool OnCheckObserver(NetworkConnection* conn);
  void AddObserver(NetworkConnection* conn);
  void RemoveObserver(NetworkConnection* conn);
  void ClearObservers();
  // Forgets every flag and connection (a server or client stop, or before a new spawn).
  void Reset();
  // The initial state of every component (spawn), or the dirty ones whose interval has
  // passed for one channel (state update): for each included component a bit in a packed
  // mask, then its bytes as a blob. Returns whether anything was included.
  bool SerializeState(NetworkWriter& writer, bool initialState, int channelId, double now);
  // Reads what SerializeState wrote; false (reader failed) on a mask or blob out of range.
  bool DeserializeState(NetworkReader& reader, bool initialState);
  // The host's client: whether its copy is shown (its own objects are the server's).
  bool localVisible = true;

  static void DeclareFields(Fields<NetworkIdentity>& f) {
    f.Field("assetId", &NetworkIdentity::assetId_)
        .Field("sceneId", &NetworkIdentity::sceneId_)
        .Field("serverOnly", &NetworkIdentity::serverOnly)
        .Field("localPlayerAuthority", &NetworkIdentity::localPlayerAuthority);
  }

 private:
  std::uint32_t netId_ = 0;
  std::uint32_t assetId_ = 0;
  std::uint32_t sceneId_ = 0;
  bool isServer_ = false;
  bool isClient_ = false;
  bool hasAuthority_ = false;
  bool isLocalPlayer_ = false;
  std::int16_t playerControllerId_ = -1;
  NetworkConnection* connectionToClient_ = nullptr;
  NetworkConnection* connectionToServer_ = nullptr;
  NetworkConnection* clientAuthorityOwner_ = nullptr;
  std::set<NetworkConnection*> observers_;
  std::vector<NetworkBehaviour*> behaviours_;
  bool behavioursFound_ = false;
  int componentCount_ = 0;
  NetworkWriter scratch_;
  NetworkReader blobReader_;
};

}  // namespace engine
