/*
 * Shows whether the raid is open, on a sign in the world and on a hub button. The sign fades with
 * camera distance and blends between an open and a closed face, using the answers kept by
 * RaidGameAvailabilityCheck. The button asks the session itself and asks again when availability
 * changes or its countdown runs out. Its isUpdating flag allows one question at a time and stops
 * an answer from raising the next.
 */
#include "ui/lobby/raid_notice.h"

#include <chrono>

#include "client/session/korvane_game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "safezone/auto_navigation.h"

namespace Korvane::UI {

namespace {

void SetOpacity(engine::CanvasGroup* group, float opacity) {
  // Sets the alpha only when it differs, so a fully faded sign does not write to its group every
  // frame.
  if (group && group->alpha() != opacity) group->SetAlpha(opacity);
}

std::string TimeUntil(UtcTime moment) {
  return CountdownText(std::chrono::duration_cast<std::chrono::seconds>(moment - LobbyClock::Now()));
}

}  // namespace

// ---- the sign

void RaidIndicator::LateUpdate() {
  // The base goes first: the visibility test below reads the state it leaves.
  LocationIndicator::LateUpdate();
  const IndicatorCanvas* canvas = IndicatorCanvas::instance();
  const engine::Camera* camera = canvas ? canvas->mainCamera() : nullptr;
  if (!camera) {
    EnableVisualContent(false);
    return;
  }
  if (!isVisualContentEnabled()) {
    // Resetting both values makes the sign fade in from nothing when it next appears, starting
    // with the closed face.
    alpha = 0;
    availableAlpha = 0;
    return;
  }
  const RaidGameAvailabilityCheck* check = RaidGameAvailabilityCheck::instance();
  const std::optional<engine::Vector3> point = GetTrackedPosition();
  // Nothing to tell before the first answer, however near the camera is.
  const bool near = check && check->checkedOnce() && point &&
                    engine::Vector3::Distance(camera->transform()->position(), *point) < displayDistance;
  const float dt = engine::Time::deltaTime();
  // A linear fade: with displaySpeed 2, a frame of 0.1 seconds moves alpha by 0.2, so a full fade
  // takes half a second.
  alpha = engine::Mathf::MoveTowards(alpha, near ? 1.0f : 0.0f, displaySpeed * dt);
  availableAlpha = engine::Mathf::MoveTowards(availableAlpha, check && check->isAvailable() ? 1.0f : 0.0f, fadeSpeed * dt);
  if (alpha <= 0) {
    EnableVisualContent(false);
    return;
  }
  EnableVisualContent(true);
  const MatchingAvailability window = check ? check->lastCheckedAvailability() : MatchingAvailability{};
  // The two faces share the sign's alpha. With alpha 0.5 and availableAlpha 0.25, the open face
  // gets 0.125 and the closed one 0.375, together 0.5 again. A face at zero skips its countdown
  // text.
  const float open = alpha * availableAlpha;
  SetOpacity(available.Get(), open);
  if (open > 0)
    if (engine::Text* text = remainingTimeText.Get()) text->text = TimeUntil(window.endTime);
  const float closed = alpha * (1 - availableAlpha);
  SetOpacity(notAvailable.Get(), closed);
  if (closed > 0)
    if (engine::Text* text = startInTimeText.Get()) text->text = TimeUntil(window.startTime);
}

// ---- the button

void RaidGameNotificationUI::Start() {
  // Looked up once and kept, since OnDestroy must unsubscribe from the same object that issued the
  // token.
  raidCheck = engine::Ref<RaidGameAvailabilityCheck>(RaidGameAvailabilityCheck::instance());
  if (RaidGameAvailabilityCheck* check = raidCheck.Get()) {
    engine::Ref<RaidGameNotificationUI> self(this);
    availabilityToken_ = check->OnAvailabilityChanged().Subscribe([self](bool isAvailable) {
      if (self) self->OnAvailablityChanged(isAvailable);
    });
    subscribed_ = true;
  }
  if (engine::Button* b = button.Get()) {
    // Drops handlers already on the button, so a click triggers just this navigation.
    b->onClick.Clear();
    b->onClick.Subscribe([] {
      if (SafezoneAutoNavigation* places = SafezoneAutoNavigation::instance())
        places->Goto(SafeZoneTargetId::PVE_RAID, nullptr, false);
    });
  }
  CheckRaid();
}

void RaidGameNotificationUI::OnDestroy() {
  if (RaidGameAvailabilityCheck* check = raidCheck.Get(); check && subscribed_)
    check->OnAvailabilityChanged().Unsubscribe(availabilityToken_);
  subscribed_ = false;
}

void RaidGameNotificationUI::CheckRaid() {
  // The hub server plays the hub scene too; the master answers only a player's question.
  if (isUpdating || Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) return;
  // Raised before the call, so the flag is already up if the answer comes back at once.
  isUpdating = true;
  engine::Ref<RaidGameNotificationUI> self(this);
  const bool sent = KorvaneGameManager::CheckForRaidAvailabitiy([self](bool available, const MatchingAvailability& window) {
    if (!self) return;
    if (MatchTimeInfo* info = self->matchTimeInfo.Get()) info->SetMatch(available, window);
    // Still in flight while it is applied, so the check this raises does nothing.
    self->OnAvailablityChanged(available);
    self->isUpdating = false;
  });
  // An unsent question brings no answer to lower the flag, and a raised flag would block later
  // checks.
  if (!sent) isUpdating = false;
}

// Reached from the shared check's event and from this button's own answer. After an event,
// CheckRaid fetches the matching time window; after an answer it returns at once.
void RaidGameNotificationUI::OnAvailablityChanged(bool isAvailable) {
  if (engine::GameObject* lock = lockObject.Get()) lock->SetActive(!isAvailable);
  if (engine::Button* b = button.Get()) b->interactable = isAvailable;
  if (engine::Text* text = countdown.Get()) text->color = isAvailable ? availableColor : unavailableColor;
  CheckRaid();
}

void RaidGameNotificationUI::Update() {
  // Retried each frame until the location has its sign; an indicator of another type casts to null
  // and leaves the search going.
  if (!raidIndicator)
    if (const Location* location = raidLocationIndicator.Get())
      raidIndicator = engine::Ref<RaidIndicator>(dynamic_cast<RaidIndicator*>(location->locationIndicator()));
  MatchTimeInfo* info = matchTimeInfo.Get();
  if (!info) return;
  // Once the sign is found, the button takes its window from the same check as the sign, so both
  // count towards the same times.
  if (raidIndicator)
    if (const RaidGameAvailabilityCheck* check = raidCheck.Get())
      info->SetMatch(check->isAvailable(), check->lastCheckedAvailability());
  if (engine::Text* text = countdown.Get()) text->text = info->currentTime();
  // Once per run-out: a window the master leaves in the past would otherwise be asked about
  // again after every answer.
  const bool ranOut = info->isCounting() && info->isTimedOut();
  // If the answer still holds a past window, ranOut stays true and no second question follows. A
  // window that is counting again makes it false, which rearms the flag for the next run-out.
  if (ranOut && !askedAtRunOut_) {
    askedAtRunOut_ = true;
    CheckRaid();
  }
  if (!ranOut) askedAtRunOut_ = false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::RaidIndicator)
KORVANE_DEFINE_TYPE(Korvane::UI::RaidGameNotificationUI)
