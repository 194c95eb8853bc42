/*
 * Drives three overlays: a start message that fades by real time, a notice banner that fades by
 * game time, and a migration banner that is switched on and off. The notice banner registers
 * itself as the receiver of notices in Awake and withdraws in OnDestroy. Showing a notice only
 * records text, deadline and a flag; LateUpdate then does the fading and toggles the content. The
 * static calls do nothing while no instance exists.
 */
#include "ui/menus/startup_message.h"

#include <algorithm>

#include "client/session/network_event_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

// Without a canvas group the component's own object is the message. It then cannot fade and simply
// disappears once the fade time is over.
engine::GameObject* StartupMessage::Message() const {
  auto* group = canvasGroup.Get();
  return group ? group->gameObject() : gameObject();
}

void StartupMessage::Awake() {
  if (NetworkEventListener::nonManuallyDisconnected()) {
    if (auto* dialog = ErrorDialog::instance()) dialog->Show(kDisconnectedText, {});
    Message()->SetActive(false);
    return;
  }
  disappearTime = engine::Time::realtimeSinceStartup() + showDuration;
}

void StartupMessage::Update() {
  auto* message = Message();
  if (!message->activeInHierarchy()) return;
  const float now = engine::Time::realtimeSinceStartup();
  auto* group = canvasGroup.Get();
  // With the default 0.5 second fade, 0.2 seconds past the deadline gives 1 - 0.2 / 0.5 = 0.6
  // opacity. A fade of zero hides the message in the inner branch, before the division is reached.
  if (now > disappearTime) {
    if (now > disappearTime + fadeOutDuration) {
      message->SetActive(false);
      return;
    }
    if (group) group->SetAlpha(1 - (now - disappearTime) / fadeOutDuration);
  } else if (group) {
    group->SetAlpha(1);
  }
}

}  // namespace Korvane::UI

namespace KorvaneUI {

void ServerNotification::Awake() {
  PersistentSingleton::Awake();
  // A second copy of the banner is not the instance and must not take over as receiver.
  if (instance() == this) Korvane::ServerNotification::SetNotice(this);
}

void ServerNotification::Start() {
  if (!canvasGroup.Get()) canvasGroup = engine::Ref<engine::CanvasGroup>(gameObject()->GetComponent<engine::CanvasGroup>());
}

void ServerNotification::OnDestroy() {
  // The same test on the way out keeps a dying duplicate from unregistering the live banner.
  if (instance() == this) Korvane::ServerNotification::SetNotice(nullptr);
  PersistentSingleton::OnDestroy();
}

void ServerNotification::ShowNotification(std::string_view message, float duration) {
  if (auto* banner = instance()) banner->ShowNotificationInternal(message, duration);
}

bool ServerNotification::IsShowing() {
  auto* banner = instance();
  return banner && banner->isShowing;
}

void ServerNotification::ShowNotificationInternal(std::string_view message, float duration) {
  // Written as a negation so that a NaN duration is rejected too.
  if (!(duration > 0) || message.empty()) return;
  disappearTime = engine::Time::time() + duration;
  currentMessage = std::string(message);
  if (auto* label = text.Get()) label->text = Korvane::UI::EscapeRichText(currentMessage);
  isShowing = true;
}

void ServerNotification::LateUpdate() {
  if (isShowing) {
    auto* group = canvasGroup.Get();
    // The share of the fade covered by this frame: 0.03 seconds of a 0.3 second fade moves the
    // opacity by 0.1. A fade that is not positive gives a full step, so the banner appears or
    // vanishes in one frame.
    const float step = fadeDuration > 0 ? engine::Time::deltaTime() / fadeDuration : 1.0f;
    float alpha = group ? group->alpha() : 1.0f;
    if (engine::Time::time() < disappearTime) {
      alpha = std::min(1.0f, alpha + step);
    } else {
      alpha = std::max(0.0f, alpha - step);
      // The flag falls only when the opacity reaches zero, so the content stays active through the
      // fade-out.
      if (alpha <= 0) isShowing = false;
    }
    if (group) group->SetAlpha(alpha);
    else if (engine::Time::time() >= disappearTime) isShowing = false;
  }
  // Runs even when nothing is showing, which is what hides the content after the last fade step.
  // SetActive is called only on a change.
  if (auto* c = content.Get(); c && c->activeSelf() != isShowing) c->SetActive(isShowing);
}

void ServerMigrationNotification::Awake() {
  Singleton::Awake();
  if (auto* c = content.Get()) c->SetActive(false);
}

void ServerMigrationNotification::Show(const std::string& currentServer, const std::string& targetServer) {
  auto* banner = instance();
  if (!banner) return;
  if (auto* c = banner->content.Get()) c->SetActive(true);
  if (auto* t = banner->currentServerText.Get()) t->text = Korvane::UI::TranslatedOutsideTerm(currentServer);
  if (auto* t = banner->targetServerText.Get()) t->text = Korvane::UI::TranslatedOutsideTerm(targetServer);
}

void ServerMigrationNotification::Close() {
  if (auto* banner = instance())
    if (auto* c = banner->content.Get()) c->SetActive(false);
}

}  // namespace KorvaneUI

KORVANE_DEFINE_TYPE(Korvane::UI::StartupMessage)
KORVANE_DEFINE_TYPE(KorvaneUI::ServerNotification)
KORVANE_DEFINE_TYPE(KorvaneUI::ServerMigrationNotification)
