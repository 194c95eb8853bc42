#pragma once
// The soldier's test ground: a floor whose top is y = 0, a ledge 1 m high whose edge runs
// along x = 2, and a wall whose face is at z = 5; and a soldier body (a 2 m capsule of
// radius 0.5 on layer 8, ground on layer 0).

#include "character/player/actor.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace Korvane::player_test {

inline constexpr int kSoldierLayer = 8;

inline engine::BoxCollider* Box(const char* name, engine::Vector3 center, engine::Vector3 size) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(center);
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = size;
  return box;
}

struct Ground {
  engine::BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  engine::BoxCollider* ledge = Box("Ledge", {4, 0.5f, -5}, {4, 1, 4});  // x 2..6, z -7..-3, top y 1
  engine::BoxCollider* wall = Box("Wall", {0, 2, 5.5f}, {40, 4, 1});    // face at z 5
};

inline Actor* MakeBody(engine::Vector3 at, const char* name = "Soldier") {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->SetLayer(kSoldierLayer);
  go->transform()->SetPosition(at);
  auto* controller = go->AddComponent<engine::CharacterController>();
  controller->height = 2;
  controller->radius = 0.5f;
  controller->center = {0, 1, 0};
  auto* actor = go->AddComponent<Actor>();
  actor->groundLayer = 1 << 0;
  return actor;
}

// A control of radius 80 on the touch rig; empty names leave that part unbound.
inline void AddTouchControl(engine::TouchRig& rig, const char* name, engine::TouchControlKind kind, engine::Vector2 at,
                            const char* axisX, const char* axisY, const char* button) {
  engine::TouchControl c;
  c.name = name;
  c.kind = kind;
  c.center = at;
  c.radius = 80;
  c.axisX = axisX;
  c.axisY = axisY;
  c.button = button;
  rig.Add(c);
}

}  // namespace Korvane::player_test
