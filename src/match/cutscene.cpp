/*
 * Runs a cutscene from Play to Stop: Play shows the content and starts the director, Update waits
 * for the director to finish, and Stop hides everything again. Both ends switch a world-local flag
 * and tell the enabled avoiders, while an avoider enabled later reads the flag for itself. The
 * character handler stands apart from that path: enabling and disabling it drives it, and it does
 * nothing to dress a figure until a look source is installed.
 */
#include "match/cutscene.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/equipment.h"
#include "character/player/player_motor.h"
#include "combat/health.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"

namespace Korvane {

namespace {

// Holds enabled avoiders only: OnEnable adds them and OnDisable takes them out.
engine::WorldLocal<std::vector<engine::Ref<CutsceneAvoider>>> avoidersSlot;
engine::WorldLocal<bool> avoidingSlot;
engine::WorldLocal<CutsceneCharacterHandler::LookSource> lookSlot;

// Holds no cutscene or player: the local player is looked up after the wait, so one replaced in
// the meantime is still found.
engine::Routine CancelInvulnerableLater() {
  co_await engine::WaitForSeconds(CheckPointCutscene::kCancelInvulnerableDelay);
  CheckPointCutscene::CancelInvulnerable();
}

}  // namespace

// ---- cutscene

void Cutscene::Play() {
  if (!content) return;
  try {
    CutsceneAvoider::StartAvoiding();
    content->SetActive(true);
    if (engine::PlayableDirector* timeline = director.Get()) {
      // Rewinds first, so a second Play starts from the beginning and not from where the last one
      // stopped.
      timeline->SetTime(0);
      timeline->Play();
      timeline->Evaluate();  // the first frame shows at once
    }
    // The auto-stop looks from the next frame on.
    playFrame_ = engine::Time::frameCount();
    isPlaying_ = true;
    OnStart();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Cutscene play failed: ") + e.what());
  }
}

void Cutscene::Update() {
  // If Play ran in frame 100, frame 100 is skipped and frame 101 is the first to ask the director.
  if (!isPlaying_ || engine::Time::frameCount() <= playFrame_) return;
  // With no director nothing holds the cutscene open, so it stops at the first frame checked.
  if (director && director->isPlaying()) return;
  Stop();
}

void Cutscene::Stop() {
  if (!isPlaying_) return;
  try {
    CutsceneAvoider::StopAvoiding();
    if (content) content->SetActive(false);
    if (director) director->Stop();
    // Cleared before the hook, so a Stop called from OnStop returns at once instead of recursing.
    isPlaying_ = false;
    OnStop();
  } catch (const std::exception& e) {
    // Without this, Update would call the failing Stop again every frame.
    isPlaying_ = false;
    engine::Debug::LogError(std::string("Cutscene stop failed: ") + e.what());
  }
}

void CheckPointCutscene::Play() {
  // Listeners run before the base call touches the content or the director.
  onPlay.Invoke();
  Cutscene::Play();
}

// A coroutine needs an active behaviour to run on, so a stop on an inactive one goes without the
// delayed cancel.
void CheckPointCutscene::OnStop() {
  Cutscene::OnStop();
  // The server's invulnerability outlasts the cutscene by at most this long.
  if (isActiveAndEnabled()) StartCoroutine(CancelInvulnerableLater());
}

void CheckPointCutscene::CancelInvulnerable() {
  PlayerMotor* local = PlayerMotor::mine();
  if (Health* health = local ? local->gameObject()->GetComponent<Health>() : nullptr) health->CancelInvulnerable();
}

// ---- avoiders

bool CutsceneAvoider::isAvoiding() { return avoidingSlot.Get(); }
const std::vector<engine::Ref<CutsceneAvoider>>& CutsceneAvoider::instances() { return avoidersSlot.Get(); }

void CutsceneAvoider::StartAvoiding() {
  // Set before the loop, so an avoider that becomes enabled during it already reads the new value.
  avoidingSlot.Get() = true;
  // Walks a copy: switching objects can enable or disable other avoiders, which edits the list and
  // would invalidate the iteration.
  for (const auto& avoider : std::vector(avoidersSlot.Get()))
    if (avoider) avoider->Avoid(true);
}

void CutsceneAvoider::StopAvoiding() {
  avoidingSlot.Get() = false;
  for (const auto& avoider : std::vector(avoidersSlot.Get()))
    if (avoider) avoider->Avoid(false);
}

void CutsceneAvoider::Avoid(bool value) {
  for (const auto& object : avoidingObjects)
    if (object) object->SetActive(!value);
}

void CutsceneAvoider::OnEnable() {
  auto& avoiders = avoidersSlot.Get();
  // Keeps each avoider in the list once, however often it is enabled.
  if (std::none_of(avoiders.begin(), avoiders.end(), [this](const auto& a) { return a.Get() == this; }))
    avoiders.push_back(this);
  // An avoider that appears in the middle of a cutscene hides its objects at once; outside one it
  // shows them.
  Avoid(isAvoiding());
}

void CutsceneAvoider::OnDisable() {
  // Also sweeps out references whose avoider no longer exists.
  std::erase_if(avoidersSlot.Get(), [this](const auto& a) { return !a || a.Get() == this; });
}

// ---- the player's figure

void CutsceneCharacterHandler::SetLookSource(LookSource source) { lookSlot.Get() = std::move(source); }

void CutsceneCharacterHandler::SetupCharacter(engine::GameObject& character, std::uint8_t characterType) {
  const auto type = static_cast<CharacterType>(characterType);
  if (auto* body = character.GetComponent<CharacterTypeHandler>()) body->SetCharacterType(type);
  auto* equipment = character.GetComponent<CharacterEquipmentHandler>();
  const auto& source = lookSlot.Get();
  const std::optional<LocalPlayerLook> look = source ? source() : std::nullopt;
  if (!equipment || !look) return;
  const PlayerInventoryData& worn = look->loadout;
  equipment->UpdateEquipment(type, PieceOf(worn.helmet), PieceOf(worn.vest), PieceOf(worn.bag), PieceOf(worn.skin),
                             PieceOf(worn.fullSkin), -1, nullptr, false, {});
}

void CutsceneCharacterHandler::ClearCharacterEquipments(engine::GameObject& character) {
  if (auto* equipment = character.GetComponent<CharacterEquipmentHandler>()) equipment->UnequipAll(true);
}

void CutsceneCharacterHandler::OnEnable() {
  const auto& source = lookSlot.Get();
  const std::optional<LocalPlayerLook> look = source ? source() : std::nullopt;
  if (!look) return;
  const bool male = UsesMaleFigure(look->characterType);
  engine::GameObject* used = male ? maleCharcater.Get() : femmaleCharcater.Get();
  engine::GameObject* other = male ? femmaleCharcater.Get() : maleCharcater.Get();
  // Hidden even when the figure to be used is not assigned, so the wrong one never stays visible.
  if (other) other->SetActive(false);
  if (!used) return;
  used->SetActive(true);
  SetupCharacter(*used, look->characterType);
}

void CutsceneCharacterHandler::OnDisable() {
  if (maleCharcater) maleCharcater->SetActive(false);
  if (femmaleCharcater) femmaleCharcater->SetActive(false);
  // Both figures are already hidden by now; the look only decides which one to undress.
  const auto& source = lookSlot.Get();
  const std::optional<LocalPlayerLook> look = source ? source() : std::nullopt;
  if (!look) return;
  engine::GameObject* used = UsesMaleFigure(look->characterType) ? maleCharcater.Get() : femmaleCharcater.Get();
  if (used) ClearCharacterEquipments(*used);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Cutscene)
KORVANE_DEFINE_TYPE(Korvane::CheckPointCutscene)
KORVANE_DEFINE_TYPE(Korvane::CutsceneAvoider)
KORVANE_DEFINE_TYPE(Korvane::CutsceneCharacterHandler)
