#include "match/cutscene.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "character/player/player_motor.h"
#include "combat/health.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"

namespace Korvane {

namespace {

engine::WorldLocal<std::vector<engine::Ref<CutsceneAvoider>>> avoidersSlot;
engine::WorldLocal<bool> avoidingSlot;
engine::WorldLocal<CutsceneCharacterHandler::CharacterTypeSource> characterTypeSlot;
engine::WorldLocal<CutsceneCharacterHandler::Dresser> dresserSlot;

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
  if (!isPlaying_ || engine::Time::frameCount() <= playFrame_) return;
  if (director && director->isPlaying()) return;
  Stop();
}

void Cutscene::Stop() {
  if (!isPlaying_) return;
  try {
    CutsceneAvoider::StopAvoiding();
    if (content) content->SetActive(false);
    if (director) director->Stop();
    isPlaying_ = false;
    OnStop();
  } catch (const std::exception& e) {
    isPlaying_ = false;
    engine::Debug::LogError(std::string("Cutscene stop failed: ") + e.what());
  }
}

void CheckPointCutscene::Play() {
  onPlay.Invoke();
  Cutscene::Play();
}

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
  avoidingSlot.Get() = true;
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
  if (std::none_of(avoiders.begin(), avoiders.end(), [this](const auto& a) { return a.Get() == this; }))
    avoiders.push_back(this);
  Avoid(isAvoiding());
}

void CutsceneAvoider::OnDisable() {
  std::erase_if(avoidersSlot.Get(), [this](const auto& a) { return !a || a.Get() == this; });
}

// ---- the player's figure

void CutsceneCharacterHandler::SetCharacterSource(CharacterTypeSource source, Dresser dresser) {
  characterTypeSlot.Get() = std::move(source);
  dresserSlot.Get() = std::move(dresser);
}

void CutsceneCharacterHandler::OnEnable() {
  const auto& source = characterTypeSlot.Get();
  const std::int32_t type = source ? source() : -1;
  if (type < 0) return;
  const auto characterType = static_cast<std::uint8_t>(type);
  const bool male = UsesMaleFigure(characterType);
  engine::GameObject* used = male ? maleCharcater.Get() : femmaleCharcater.Get();
  engine::GameObject* other = male ? femmaleCharcater.Get() : maleCharcater.Get();
  if (other) other->SetActive(false);
  if (!used) return;
  used->SetActive(true);
  if (const auto& dress = dresserSlot.Get()) dress(*used, characterType, true);
}

void CutsceneCharacterHandler::OnDisable() {
  if (maleCharcater) maleCharcater->SetActive(false);
  if (femmaleCharcater) femmaleCharcater->SetActive(false);
  const auto& source = characterTypeSlot.Get();
  const std::int32_t type = source ? source() : -1;
  if (type < 0) return;
  const auto characterType = static_cast<std::uint8_t>(type);
  engine::GameObject* used = UsesMaleFigure(characterType) ? maleCharcater.Get() : femmaleCharcater.Get();
  if (used)
    if (const auto& dress = dresserSlot.Get()) dress(*used, characterType, false);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Cutscene)
KORVANE_DEFINE_TYPE(Korvane::CheckPointCutscene)
KORVANE_DEFINE_TYPE(Korvane::CutsceneAvoider)
KORVANE_DEFINE_TYPE(Korvane::CutsceneCharacterHandler)
