#pragma once
// Sends the player back to a chosen scene whenever the client loses its master connection.
// It lives across scene changes (the main menu makes it) and listens to the session from the
// scene's start until its destruction; the player already in that scene stays where it is.
// Main thread only.

#include <string>

#include "client/session/client_event_listener.h"
#include "foundation/singleton.h"
#include "masterserver/net/scene_field.h"

namespace Korvane {

class KorvaneDisconnectManager : public PersistentSingleton<KorvaneDisconnectManager>, public IClientEventListener {
  KORVANE_DECLARE_TYPE(KorvaneDisconnectManager, engine::Behaviour, "Korvane.KorvaneDisconnectManager")

 public:
  Vessik::Networking::SceneField disconnectScene;

  // The active scene's path without its top folder and its extension, as the scene field
  // names a scene ("Assets/Scenes/Hub.scene" gives "Scenes/Hub"); a path without a folder
  // before the extension is kept as it is, and a scene without a path goes by its name.
  static std::string ActiveSceneName();

  void OnDisconnected() override;

  static void DeclareFields(engine::Fields<KorvaneDisconnectManager>& f) {
    f.Field("disconnectScene", &KorvaneDisconnectManager::disconnectScene);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  bool registered_ = false;
};

}  // namespace Korvane
