#include "character/animation/ragdoll_handler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace Korvane {

using engine::Transform;

void RagdollHandler::Awake() {
  if (Transform* root = ragdollRoot.Get()) root->SetParent(nullptr, true);
  SetRagdollKinematic(true);
  ragdolled_ = false;
  IgnoreOwnColliders();
}

// While the character lives, its ragdoll's bodies stand inside its own colliders all the
// time, pairs of one body that nothing hears: the physics leaves them out, and the trigger
// reports never walk past them. Only pairs that cannot touch are left out: the character's
// triggers (hit boxes, sensors) touch nothing, and the colliders above this component (its
// controller or capsule) are switched off by the motors when it dies, before the ragdoll
// turns solid.
void RagdollHandler::IgnoreOwnColliders() {
  Transform* ragdoll = ragdollRoot.Get();
  Transform* character = transform()->root();
  if (!ragdoll || ragdoll == character || transform()->IsChildOf(ragdoll)) return;
  std::vector<engine::Collider*> bodies, own;
  ragdoll->gameObject()->GetComponentsInChildren(bodies, true);
  character->gameObject()->GetComponentsInChildren(own, true);
  for (engine::Collider* c : own) {
    if (!c->isTrigger && !transform()->IsChildOf(c->transform())) continue;
    for (engine::Collider* body : bodies) engine::Physics::IgnoreCollision(body, c);
  }
}

void RagdollHandler::OnDestroy() {
  if (Transform* root = ragdollRoot.Get()) engine::Object::Destroy(root->gameObject());
}

void RagdollHandler::SwitchToRagdolledState(engine::Vector3 impact) {
  SetRagdollKinematic(false);
  ragdolled_ = true;
  ImpactRagdoll(impact);
}

void RagdollHandler::SwitchToRagdolledState() {
  SetRagdollKinematic(false);
  ragdolled_ = true;
}

void RagdollHandler::SwitchToAnimatedState() {
  written_.clear();
  SetRagdollKinematic(true);
  ragdolled_ = false;
}

void RagdollHandler::UpdateRagdoll() {
  if (ragdolled_) {
    MapRigToRagdoll();
  } else {
    MapRagdollToRig();
  }
}

void RagdollHandler::MapRigToRagdoll() {
  for (const Mapping& m : mappings) {
    Transform* rig = m.rigTransform.Get();
    engine::Rigidbody* body = m.ragdollRigidbody.Get();
    if (rig && body) rig->SetPositionAndRotation(body->transform()->position(), body->transform()->rotation());
  }
}

namespace {
bool Same(engine::Vector3 a, engine::Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(engine::Quaternion a, engine::Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

void RagdollHandler::MapRagdollToRig() {
  written_.resize(mappings.size());
  const auto map = [this](std::size_t i, Transform* rig, Transform* t) {
    if (!rig || !t) return;
    const engine::Vector3 position = rig->position();
    const engine::Quaternion rotation = rig->rotation();
    Written& w = written_[i];
    if (w.valid && Same(w.bonePosition, position) && Same(w.boneRotation, rotation) &&
        Same(w.bodyPosition, t->position()) && Same(w.bodyRotation, t->rotation()))
      return;
    t->SetPositionAndRotation(position, rotation);
    w = {position, t->position(), rotation, t->rotation(), true};
  };
  // A few at a time, the bones and bodies are found before any is read: each is a load from
  // memory the frame has not touched yet, and found together those loads overlap.
  constexpr std::size_t kBatch = 16;
  std::array<std::pair<Transform*, Transform*>, kBatch> found;
  for (std::size_t first = 0; first < mappings.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, mappings.size() - first);
    for (std::size_t k = 0; k < count; ++k) {
      const Mapping& m = mappings[first + k];
      engine::Rigidbody* body = m.ragdollRigidbody.Get();
      found[k] = {m.rigTransform.Get(), body ? body->transform() : nullptr};
    }
    for (std::size_t k = 0; k < count; ++k) map(first + k, found[k].first, found[k].second);
  }
}

void RagdollHandler::SetRagdollKinematic(bool value) {
  for (const Mapping& m : mappings) {
    if (engine::Rigidbody* body = m.ragdollRigidbody.Get()) body->isKinematic = value;
    if (engine::Collider* c = m.collider.Get()) c->isTrigger = value;
  }
}

void RagdollHandler::ImpactRagdoll(engine::Vector3 impact) {
  const engine::Vector3 impulse = impact * overallImpactFactor;
  for (const Mapping& m : mappings)
    if (engine::Rigidbody* body = m.ragdollRigidbody.Get()) body->AddForce(impulse, engine::ForceMode::Impulse);
}

void RagdollHandler::ConstructMapping() {
  mappings.clear();
  written_.clear();
  const Map<Transform> rig(rigRoot.Get());
  const Map<engine::Rigidbody> bodies(ragdollRoot.Get());
  // In the ragdoll's own order, so the mapping does not depend on the table's.
  std::vector<engine::Rigidbody*> ordered;
  if (Transform* root = ragdollRoot.Get()) {
    auto add = [&](Transform* t) {
      if (auto* b = t->GetComponent<engine::Rigidbody>()) {
        auto it = bodies.byName.find(t->name());
        if (it != bodies.byName.end() && it->second == b) ordered.push_back(b);
      }
      return false;
    };
    add(root);
    root->VisitDescendants(add);
  }
  for (engine::Rigidbody* body : ordered) {
    auto bone = rig.byName.find(body->name());
    if (bone == rig.byName.end()) {
      engine::Debug::LogError("Mapping Failed");
      return;
    }
    mappings.emplace_back(bone->second, body, body->GetComponent<engine::Collider>(), 0.0f);
  }
}

void RagdollHandler::FindCollidersAndSetAsTrigger() {
  for (Mapping& m : mappings) {
    engine::Rigidbody* body = m.ragdollRigidbody.Get();
    engine::Collider* c = body ? body->GetComponent<engine::Collider>() : nullptr;
    if (c) c->isTrigger = true;
    m.collider = c;
  }
}

void RagdollHandler::FixImpactFactors() {
  for (Mapping& m : mappings) {
    std::string name = m.rigTransform.Get() ? m.rigTransform.Get()->name() : std::string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    m.impactFactor = name.find("head") != std::string::npos || name.find("chest") != std::string::npos ? 1.0f : 0.5f;
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::RagdollHandler)
