#pragma once
// SafeZoneUIEventHandler: the hub screen's events that hub objects listen to (one per hub
// scene). It sits below the screens so that hub objects can listen without knowing them:
// the equipment screens raise onEquipmentPanelClose when they close (OnEquipmentPanelClose),
// and the hub raises onLoadoutSaveFailed when the loadout file could not be written then.

#include "engine/core/event.h"
#include "foundation/singleton.h"

namespace Korvane {

class SafeZoneUIEventHandler : public Singleton<SafeZoneUIEventHandler> {
  KORVANE_DECLARE_TYPE(SafeZoneUIEventHandler, engine::Behaviour, "SafeZoneUIEventHandler")

 public:
  engine::Event<> onEquipmentPanelClose;
  engine::Event<> onLoadoutSaveFailed;

  void OnEquipmentPanelClose() { onEquipmentPanelClose.Invoke(); }
};

}  // namespace Korvane
