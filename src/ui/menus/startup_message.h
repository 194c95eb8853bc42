#pragma once
// Three overlays of the client.
//
// StartupMessage: shown when the start screen opens, fully opaque for showDuration seconds
// and fading out over fadeOutDuration, both in real time (a paused game does not hold it);
// a client that came back after losing the master connection against its will shows the
// error dialog "Disconnected From Server" instead.
//
// KorvaneUI::ServerNotification: the banner of the master's notices (push 6000), one that
// lives across scenes; a message shows for its duration in game time, fading in and out
// over fadeDuration; a new one replaces the text and restarts the time from the opacity it
// has. An empty text or a duration that is not positive changes nothing. The text shows as
// plain text, never as markup.
//
// KorvaneUI::ServerMigrationNotification: the banner the entrance shows while the connected
// server announces an account transfer, with the two regions' names. Main thread only.

#include <string>
#include <string_view>

#include "client/session/server_notification.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class StartupMessage : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(StartupMessage, engine::Behaviour, "Korvane.UI.StartupMessage")

 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  float showDuration = 5;
  float fadeOutDuration = 0.5f;
  float disappearTime = 0;

  static constexpr const char* kDisconnectedText = "Disconnected From Server";

  static void DeclareFields(engine::Fields<StartupMessage>& f) {
    f.Field("canvasGroup", &StartupMessage::canvasGroup)
        .Field("showDuration", &StartupMessage::showDuration)
        .Field("fadeOutDuration", &StartupMessage::fadeOutDuration);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::GameObject* Message() const;
};

}  // namespace Korvane::UI

namespace KorvaneUI {

class ServerNotification : public Korvane::PersistentSingleton<ServerNotification>, public Korvane::IServerNotice {
  KORVANE_DECLARE_TYPE(ServerNotification, engine::Behaviour, "KorvaneUI.ServerNotification")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> text;
  float fadeDuration = 0.3f;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  float disappearTime = 0;
  bool isShowing = false;
  std::string currentMessage;

  static void ShowNotification(std::string_view message, float duration);
  static bool IsShowing();
  void ShowNotificationInternal(std::string_view message, float duration);
  void Show(std::string_view message, float durationSeconds) override { ShowNotificationInternal(message, durationSeconds); }

  static void DeclareFields(engine::Fields<ServerNotification>& f) {
    f.Field("content", &ServerNotification::content)
        .Field("text", &ServerNotification::text)
        .Field("fadeDuration", &ServerNotification::fadeDuration)
        .Field("canvasGroup", &ServerNotification::canvasGroup);
  }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

class ServerMigrationNotification : public Korvane::Singleton<ServerMigrationNotification> {
  KORVANE_DECLARE_TYPE(ServerMigrationNotification, engine::Behaviour, "KorvaneUI.ServerMigrationNotification")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> currentServerText, targetServerText;

  static void Show(const std::string& currentServer, const std::string& targetServer);
  static void Close();

  static void DeclareFields(engine::Fields<ServerMigrationNotification>& f) {
    f.Field("content", &ServerMigrationNotification::content)
        .Field("currentServerText", &ServerMigrationNotification::currentServerText)
        .Field("targetServerText", &ServerMigrationNotification::targetServerText);
  }

 protected:
  void Awake() override;
};

}  // namespace KorvaneUI

namespace Korvane::UI {
using KorvaneUI::ServerMigrationNotification;
}
