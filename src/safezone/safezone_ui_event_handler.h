#pragma once
// SafeZoneUIEventHandler: the hub screen's events that hub objects listen to (one per hub
// scene). The equipment panel raises onEquipmentPanelClose when it closes; the hub raises
// onLoadoutSaveFailed when the loadout file could not be written then.

#include "engine/core/event.h"
#include "foundation/singleton.h"

namespace Korvane {

class SafeZoneUIEventHandler : public Singleton<SafeZoneUIEventHandler> {
  KORVANE_DECLARE_TYPE(SafeZoneUIEventHandler, engine::Behaviour, "SafeZoneUIEventHandler")

 public:
  engine::Event<> onEquipmentPanelClose;
  engine::Event<> onLoadoutSaveFailed;
};

}  // namespace Korvane
