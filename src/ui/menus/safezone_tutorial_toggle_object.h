#pragma once
// SafezoneTutorialToggleObject: hub objects shown only once the whole hub tutorial chain is
// done (no tutorial available, whatever the player's level, and none in progress). It checks
// after the first frame and again on every mission push of the session; without a hub
// tutorial manager it leaves them as they are.

#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"

namespace Korvane::UI {

class SafezoneTutorialToggleObject : public engine::Behaviour, public IClientEventListener {
  KORVANE_DECLARE_TYPE(SafezoneTutorialToggleObject, engine::Behaviour, "SafezoneTutorialToggleObject")

 public:
  std::vector<engine::Ref<engine::GameObject>> toggleObject;

  void Refresh();
  void OnRefreshMissionStates(const MissionStateList&) override { Refresh(); }

  static void DeclareFields(engine::Fields<SafezoneTutorialToggleObject>& f) {
    f.Field("toggleObject", &SafezoneTutorialToggleObject::toggleObject);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
};

}  // namespace Korvane::UI
