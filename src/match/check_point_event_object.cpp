/*
 * Shows or hides a content object across peers: the server decides in Activate and Deactivate, and
 * the RPC handlers registered in the constructor apply the change through Show.
 */
#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "match/spawn_setups.h"

namespace Korvane {

namespace {

constexpr std::string_view kRpcActivate = "CheckPointEventObject.RpcActivate";
constexpr std::string_view kRpcDeactivate = "CheckPointEventObject.RpcDeactivate";

}  // namespace

CheckPointEventObject::CheckPointEventObject() {
  RegisterRpc(kRpcActivate, [this](engine::NetworkReader&) { Show(true); });
  RegisterRpc(kRpcDeactivate, [this](engine::NetworkReader&) { Show(false); });
}

void CheckPointEventObject::Awake() {
  if (content) content->SetActive(false);
}

void CheckPointEventObject::Show(bool shown) {
  if (content) content->SetActive(shown);
}

void CheckPointEventObject::Activate() {
  // Content already shown ends the call here, so a repeat sends nothing.
  if (!content || content->activeSelf() || !engine::NetworkServer::active()) return;
  // Without a local client the server applies the change itself; a host leaves it to the RPC
  // handler.
  if (!engine::NetworkServer::localClientActive()) Show(true);
  SendRpc(kRpcActivate);
}

void CheckPointEventObject::Deactivate() {
  if (!content || !content->activeSelf() || !engine::NetworkServer::active()) return;
  if (!engine::NetworkServer::localClientActive()) Show(false);
  SendRpc(kRpcDeactivate);
}

}  // namespace Korvane
