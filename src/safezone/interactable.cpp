/*
 * Decides who may use an interactable and shows or removes its floating button. For the networked
 * family, trigger reports fill a list through Track, and FixedUpdate compares it with the list of
 * the step before to call Gain or Lose. These reach the owner's hooks directly, or through a
 * message that RegisterHandlers decodes on the player's client. The client-only family skips the
 * lists and switches one ready-made indicator on and off from its trigger events.
 */
#include "safezone/interactable.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"

namespace Korvane {
namespace {

// Compares the objects referred to. Callers pass a non-null player, so a reference whose object is
// gone does not match.
bool InteractablesListHolds(const std::vector<engine::Ref<Player>>& list, const Player* player) {
  return std::any_of(list.begin(), list.end(), [player](const engine::Ref<Player>& p) { return p.Get() == player; });
}

// The collider may sit on a child of the player's object, so the search goes up through the
// parents.
Player* InteractingPlayerOn(engine::Collider* other) {
  return other ? other->gameObject()->GetComponentInParent<Player>() : nullptr;
}

// Either sign is enough: being the unit registered as mine, or having a network identity marked as
// the local player.
bool IsTheLocalPlayer(Player* player) {
  Unit* mine = Unit::mine();
  return player && (player == mine || (player->networkIdentity() && player->networkIdentity()->isLocalPlayer()));
}

// One writer for every interactable's messages (the messages are built and sent at once).
engine::WorldLocal<engine::NetworkWriter> interactableWriter;

}  // namespace

// ---- indicator

void InteractableIndicator::Setup(std::function<void()> interactAction, const std::string& icon,
                                  engine::Vector3 scale) {
  if (engine::Button* button = interactButton.Get())
    button->onClick.Subscribe([action = std::move(interactAction)] {
      // Calling an empty std::function throws, so a button without an action does nothing instead.
      if (action) action();
    });
  if (icon.empty()) return;
  if (engine::Image* image = iconImage.Get()) {
    image->sprite = icon;
    image->transform()->SetLocalScale(scale);
  }
}

InteractableIndicator* MakeInteractionIndicator(engine::Component& owner, const InteractableIndicator* indicatorTemplate,
                                                engine::Vector3 posOffset, const std::string& icon,
                                                engine::Vector3 scale, std::function<void()> action) {
  if (!indicatorTemplate) return nullptr;
  engine::Transform* at = owner.transform();
  auto* made = engine::Object::Instantiate(indicatorTemplate->gameObject(), at);
  // The offset is added without the owner's rotation: an owner at (3, 0, 5) with offset (0, 2, 0)
  // gets its indicator at (3, 2, 5) whichever way it faces.
  made->transform()->SetPositionAndRotation(at->position() + posOffset, at->rotation());
  // Templates are kept inactive so they never show themselves.
  made->SetActive(true);
  auto* indicator = made->GetComponent<InteractableIndicator>();
  if (indicator) indicator->Setup(std::move(action), icon, scale);
  return indicator;
}

// ---- networked tracking

void InteractableBase::RegisterHandlers(engine::NetworkConnection* connection) {
  if (!connection) return;
  for (const std::int16_t type : {enableInteractableMsgID, disableInteractableMsgID}) {
    connection->RegisterHandler(type, [type](engine::NetworkMessage& msg) {
      engine::NetworkIdentity* identity = msg.reader->ReadNetworkIdentity();
      // A truncated message, or one naming an object that cannot be resolved here, is dropped.
      if (msg.reader->Failed() || !identity) return;
      auto* interactable = identity->GetComponent<InteractableBase>();
      if (!interactable) return;
      if (type == enableInteractableMsgID) interactable->OnOwnerEnableInteraction();
      else interactable->OnOwnerDisableInteraction();
    });
  }
}

void InteractableBase::Awake() { networkIdentity_ = engine::Ref<engine::NetworkIdentity>(netIdentity()); }

// A server-run interactable is tracked only where a server is active; its clients wait for
// messages. The others track on every machine.
bool InteractableBase::TracksHere() const { return !serverAuthoritative() || engine::NetworkServer::active(); }

void InteractableBase::Track(engine::Collider* other) {
  if (!TracksHere()) return;
  Player* player = InteractingPlayerOn(other);
  // Enter and stay, or several colliders of one body, can report the same player within a step;
  // the list keeps one entry.
  if (!player || InteractablesListHolds(interactablePlayers_, player)) return;
  // Without a server in charge, each machine follows only the players it has authority over, so
  // other people's avatars do not raise the button here.
  if (!serverAuthoritative() && !player->hasAuthority()) return;
  if (!CanInteract(player)) return;
  interactablePlayers_.emplace_back(player);
}

// Acts on the difference between two steps. With A and B before and B and C now, A loses the
// interaction, C gains it and B hears nothing. Losses go first because an owner-run interactable
// has a single indicator: a gain handled first would find it already there, and the loss would
// then remove it.
void InteractableBase::FixedUpdate() {
  if (!TracksHere()) return;
  for (const auto& last : lastInteractablePlayers_)
    if (Player* p = last.Get(); p && !InteractablesListHolds(interactablePlayers_, p)) Lose(p);
  for (const auto& now : interactablePlayers_)
    if (Player* p = now.Get(); p && !InteractablesListHolds(lastInteractablePlayers_, p)) Gain(p);
  // Copy first, then clear: the next step's reports start from an empty list, and a player who is
  // not reported again counts as gone.
  lastInteractablePlayers_ = interactablePlayers_;
  interactablePlayers_.clear();
}

// Without server authority the owner's hook is called at once. Otherwise the server's hook runs
// before the player is told.
void InteractableBase::Gain(Player* player) {
  if (!serverAuthoritative()) return OnOwnerEnableInteraction();
  OnServerEnableInteraction(player);
  SendInteractionStateChangedMsg(player, true);
}

void InteractableBase::Lose(Player* player) {
  if (!serverAuthoritative()) return OnOwnerDisableInteraction();
  OnServerDisableInteraction(player);
  SendInteractionStateChangedMsg(player, false);
}

void InteractableBase::SendInteractionStateChangedMsg(Player* player, bool enable) {
  engine::NetworkIdentity* identity = player ? player->networkIdentity() : nullptr;
  if (!identity) return;
  // A player this process has authority over, such as the host's own, is served by a direct call
  // and needs no message.
  if (identity->hasAuthority()) {
    if (enable) OnOwnerEnableInteraction();
    else OnOwnerDisableInteraction();
    return;
  }
  engine::NetworkConnection* conn = identity->connectionToClient();
  if (!conn || !conn->isConnected()) return;
  engine::NetworkWriter& w = interactableWriter.Get();
  // The writer is shared, so it is rewound to keep the bytes of the previous message out of this
  // one.
  w.SeekZero();
  w.StartMessage(enable ? enableInteractableMsgID : disableInteractableMsgID);
  w.Write(networkIdentity());
  w.FinishMessage();
  if (!w.Failed()) conn->SendBytes(w.AsSpan(), msgChannel);
}

// ---- indicator of the networked family

void Interactable::OnOwnerEnableInteraction() {
  // A repeated enable, for instance from a second message, must not stack another indicator on the
  // first.
  if (instantiated_.Get()) return;
  // The button holds a reference and not a bare pointer, so a click after the interactable is gone
  // does nothing. Clicks go to InteractVirtual, not to Interact.
  instantiated_ = engine::Ref<InteractableIndicator>(
      MakeInteractionIndicator(*this, interactionIndicator.Get(), interactionIndicatorPosOffset, iconOverride,
                               interactionIndicatorScale, [self = engine::Ref<Interactable>(this)] {
                                 if (Interactable* i = self.Get()) i->InteractVirtual();
                               }));
}

void Interactable::OnOwnerDisableInteraction() {
  if (InteractableIndicator* shown = instantiated_.Get()) engine::Object::Destroy(shown->gameObject());
  // Cleared at once, so the next enable can build a new indicator without depending on when the
  // destruction takes effect.
  instantiated_ = {};
}

// ---- the client-only family

void InteractableLocal::Start() {
  // Built once and then only shown or hidden, unlike the networked family, which makes and
  // destroys its indicator each time.
  instantiated_ = engine::Ref<InteractableIndicator>(
      MakeInteractionIndicator(*this, interactionIndicator.Get(), interactionIndicatorPosOffset, iconOverride,
                               interactionIndicatorScale, [self = engine::Ref<InteractableLocal>(this)] {
                                 if (InteractableLocal* i = self.Get()) i->InteractVirtual();
                               }));
  // MakeInteractionIndicator activates what it makes, so it has to be hidden until the local
  // player enters.
  if (InteractableIndicator* shown = instantiated_.Get()) shown->gameObject()->SetActive(false);
}

void InteractableLocal::OnTriggerEnter(engine::Collider* other) {
  // CanInteract is asked only on entry; a change while the player stands inside takes effect at
  // the next entry.
  if (!IsTheLocalPlayer(InteractingPlayerOn(other)) || !CanInteract()) return;
  if (InteractableIndicator* shown = instantiated_.Get()) shown->gameObject()->SetActive(true);
}

void InteractableLocal::OnTriggerExit(engine::Collider* other) {
  // CanInteract is left out on purpose of hiding: the button must go away on leaving even if the
  // answer has changed since.
  if (!IsTheLocalPlayer(InteractingPlayerOn(other))) return;
  if (InteractableIndicator* shown = instantiated_.Get()) shown->gameObject()->SetActive(false);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::InteractableIndicator)
KORVANE_DEFINE_TYPE(Korvane::InteractableBase)
KORVANE_DEFINE_TYPE(Korvane::Interactable)
KORVANE_DEFINE_TYPE(Korvane::InteractableLocal)
