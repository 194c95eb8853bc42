#pragma once
// Player soldiers for tests: a team and name record, and a controller whose view of the
// world (visibility, culling, line of sight, death) is plain fields and whose requests to
// the scheduler are recorded.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "character/player/player_controller.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "player_fixture.h"

namespace Korvane::player_test {

class TestProperties : public engine::Behaviour, public IPlayerProperties {
  KORVANE_DECLARE_TYPE(TestProperties, engine::Behaviour, "Test.PlayerProperties")

 public:
  std::int8_t team = 0;
  std::string name = "Soldier";
  std::int8_t soldierTeamID() const override { return team; }
  std::string soldierName() const override { return name; }
  int soldierCharacterType() const override { return 0; }
};

class TestSoldier : public PlayerController {
  KORVANE_DECLARE_TYPE(TestSoldier, PlayerController, "Test.Soldier")

 public:
  bool seen = true;     // in the camera's view
  bool culled = false;  // no bounding sphere visible
  bool sight = true;    // line of sight
  std::vector<std::pair<bool, int>> requests;  // (cancel, level)
  std::vector<std::pair<float, int>> updates;  // (deltaTime, lod)
  int rigRecords = 0;

  bool IsVisible() const override { return seen; }
  bool IsCulled() const override { return culled; }
  bool IsInSight() const override { return sight; }
  void HandleUpdate(float deltaTime, int lod) override {
    updates.emplace_back(deltaTime, lod);
    PlayerController::HandleUpdate(deltaTime, lod);
  }

 protected:
  void RegisterUpdate(bool cancel, int level) override { requests.emplace_back(cancel, level); }
  void RecordRig() override { ++rigRecords; }
};

// A soldier body with its controller; `remote` soldiers carry a network identity without
// authority (the other players' soldiers on a client).
template <class T = TestSoldier>
T* MakeSoldier(engine::Vector3 at, bool remote, std::int8_t team = 0, const char* name = "Soldier",
               bool cameraStates = false, std::shared_ptr<const engine::AnimatorController> model = nullptr) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->SetActive(false);
  go->SetLayer(kSoldierLayer);
  go->transform()->SetPosition(at);
  if (remote) go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<TestProperties>()->team = team;
  auto* controller = go->AddComponent<engine::CharacterController>();
  controller->center = {0, 1, 0};
  go->AddComponent<Actor>()->groundLayer = 1 << 0;
  if (cameraStates) go->AddComponent<PlayerCameraStateController>();
  if (model) engine::GameObject::Create("Model", go->transform())->AddComponent<engine::Animator>()->SetController(model);
  T* soldier = go->AddComponent<T>();
  go->SetActive(true);
  return soldier;
}

}  // namespace Korvane::player_test
