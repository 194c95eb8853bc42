#include "ui/hud/death_panels.h"

#include <algorithm>
#include <cmath>

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "combat/player_soldier.h"
#include "content/localization/localization_message_center.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/routines/routine_waits.h"
#include "ui/hud/phase_widgets.h"
#include "ui/menus/entrance_text.h"

namespace Korvane::UI {

void TurnCameraToward(engine::Vector3 target, float speed) {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::Transform* t = camera->transform();
  const engine::Vector3 look = target - t->position();
  if (look.sqrMagnitude() <= 0) return;
  t->SetRotation(engine::Quaternion::Slerp(t->rotation(), engine::Quaternion::LookRotation(look),
                                           engine::Time::deltaTime() * speed));
}

void OrbitCameraByDrag() {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera) return;
  engine::TouchRig* rig = engine::TouchRig::active();
  const float x = rig ? rig->GetAxis("Mouse X") : engine::Input::GetAxis("Mouse X");
  const float y = rig ? rig->GetAxis("Mouse Y") : engine::Input::GetAxis("Mouse Y");
  camera->UpdateInput(x, y);
}

}  // namespace Korvane::UI

namespace {

// Where the camera looks on a dealer: its aim point when it is a unit, else its transform.
engine::Vector3 AimPointOf(Korvane::IDamageDealer* dealer) {
  if (auto* target = dynamic_cast<Korvane::IUnitTarget*>(dealer))
    return target->GetPosition() + engine::Vector3::up * target->GetAimablePointOffset(true);
  return dealer->GetTransform()->position();
}

}  // namespace

Korvane::IDamageDealer* DeadInfoPanelManager::killer() const {
  Korvane::PlayerController* mine = Korvane::PlayerController::mine();
  return mine ? mine->killer : nullptr;
}

void DeadInfoPanelManager::Awake() {
  Singleton::Awake();
  if (instance() != this) return;
  SetRigShown(false);
}

void DeadInfoPanelManager::Start() {
  engine::Ref<DeadInfoPanelManager> self(this);
  for (engine::Button* button : {respawnBtn.Get(), instantRespawnBtn.Get()})
    if (button) button->onClick.Subscribe([self] {
      if (self) self->Respawn();
    });
}

void DeadInfoPanelManager::OnDestroy() {
  if (Korvane::PlayerController* mine = subscribed_.Get()) {
    mine->onDie.Unsubscribe(dieToken_);
    mine->onRespawn.Unsubscribe(respawnToken_);
  }
  Singleton::OnDestroy();
}

void DeadInfoPanelManager::SetRigShown(bool shown) {
  if (auto* rig = inputRig.Get()) rig->SetActive(shown);
}

bool DeadInfoPanelManager::FormatKillerTitle(std::string& title, const std::string& name) {
  static constexpr std::string_view kSlot = "{0}";
  if (title.find(kSlot) == std::string::npos) return false;
  const std::string coloured = "<color=#FFAF02>" + Korvane::UI::EscapeRichText(name) + "</color>";
  for (std::size_t at = title.find(kSlot); at != std::string::npos; at = title.find(kSlot, at + coloured.size()))
    title.replace(at, kSlot.size(), coloured);
  return true;
}

void DeadInfoPanelManager::OnPlayerDead(Korvane::IDamageDealer* dealer, std::uint32_t) {
  if (auto* panel = deadPanel.Get()) {
    panel->SetActive(true);
    if (auto* animator = panel->GetComponent<engine::Animator>()) animator->Update(0);
  }
  SetRigShown(true);
  const std::string name = dealer ? dealer->GetName() : std::string();
  std::string title = LocalizationMessageCenter::GetTermTranslation(kKilledByTerm);
  const bool inTitle = FormatKillerTitle(title, name);
  if (auto* label = killPlayerNameText.Get()) {
    if (!inTitle) label->text = Korvane::UI::EscapeRichText(name);
    label->gameObject()->SetActive(!inTitle);
  }
  if (auto* label = killerTitleText.Get()) label->text = title;
  deathTime = engine::Time::time();
  ToggleCooldown(true);
  StopFocusing();
  focusing_ = StartCoroutine(FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer>(dealer)));
}

void DeadInfoPanelManager::OnPlayerRespawn() {
  if (auto* panel = deadPanel.Get()) panel->SetActive(false);
  SetRigShown(false);
  followingTarget = false;
  StopFocusing();
}

void DeadInfoPanelManager::StopFocusing() {
  if (focusing_) StopCoroutine(focusing_);
  focusing_ = {};
}

void DeadInfoPanelManager::Respawn() {
  if (auto* soldier = dynamic_cast<Korvane::PlayerSoldier*>(Korvane::PlayerMotor::mine())) soldier->RequestRespawn();
}

void DeadInfoPanelManager::ToggleCooldown(bool isShow) {
  if (auto* button = respawnBtn.Get()) button->interactable = !isShow;
  currentRespawnTime = engine::Time::time();
  isCooldown = isShow;
  // The count reads the whole seconds still to wait, so a fresh 5 s countdown opens on 4.
  if (auto* label = respawnCountText.Get(); label && isShow)
    label->text = std::to_string(std::max(0, static_cast<int>(std::ceil(respawnTimeCount)) - 1));
}

void DeadInfoPanelManager::Update() {
  Korvane::PlayerController* mine = Korvane::PlayerController::mine();
  if (mine && subscribed_.Get() != mine) {
    subscribed_ = engine::Ref<Korvane::PlayerController>(mine);
    engine::Ref<DeadInfoPanelManager> self(this);
    dieToken_ = mine->onDie.Subscribe([self](Korvane::IDamageDealer* dealer, std::uint32_t count) {
      if (self) self->OnPlayerDead(dealer, count);
    });
    respawnToken_ = mine->onRespawn.Subscribe([self] {
      if (self) self->OnPlayerRespawn();
    });
  }
  if (!isCooldown || engine::Time::time() <= currentRespawnTime) return;
  const float remaining = respawnTimeCount - (engine::Time::time() - currentRespawnTime);
  if (remaining > 0) {
    respawnCountFill = remaining / respawnTimeCount;
    if (auto* label = respawnCountText.Get()) label->text = std::to_string(static_cast<int>(remaining));
  } else {
    ToggleCooldown(false);
  }
}

engine::Routine DeadInfoPanelManager::FocusOnKiller(Korvane::InterfaceRef<Korvane::IDamageDealer> dealer) {
  followingTarget = false;
  Korvane::IDamageDealer* self = dynamic_cast<Korvane::IDamageDealer*>(Korvane::PlayerController::mine());
  const bool suicide = dealer.Get() && dealer.Get() == self;
  float elapsed = 0;
  if (suicide || focusingTime > 0) {
    for (;;) {
      co_await engine::WaitForEndOfFrame{};
      Korvane::IDamageDealer* current = dealer.Get();
      if (!current || !current->GetTransform()) break;  // gone: the focus ends at once
      elapsed += engine::Time::deltaTime();
      Korvane::UI::TurnCameraToward(AimPointOf(current), focusingSpeed);
      if (!suicide && elapsed >= focusingTime) break;
    }
  }
  engine::Ref<DeadInfoPanelManager> panel(this);
  if (auto* cover = fader.Get()) {
    cover->FadeAndTakeAction([panel, dealer] {
      if (!panel || !panel->deadPanel || !panel->deadPanel->activeSelf()) return;
      Korvane::IDamageDealer* current = dealer.Get();
      if (current && current->GetTransform())
        if (auto* camera = Korvane::PlayerCameraController::instance())
          camera->SetRotation(current->GetTransform()->forward());
      panel->followingTarget = true;
    });
  }
}

void DeadInfoPanelManager::LateUpdate() {
  if (!followingTarget) return;
  if (inputRig) Korvane::UI::OrbitCameraByDrag();
  Korvane::IDamageDealer* current = killer();
  auto* camera = Korvane::PlayerCameraController::instance();
  if (current && camera && current->GetTransform())
    camera->UpdateCamera(false, current->GetTransform()->position(), engine::Vector3::zero, 0, 1, 10);
}

KORVANE_DEFINE_TYPE(DeadInfoPanelManager)
