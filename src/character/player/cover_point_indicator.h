#pragma once
// The marker on the ground where the local player would take cover; the player's animated
// layer shows it while a cover point is available and entering it is allowed.

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "foundation/singleton.h"

namespace Korvane {

class CoverPointIndicator : public Singleton<CoverPointIndicator> {
  KORVANE_TYPE(CoverPointIndicator, engine::Behaviour, "CoverPointIndicator")

 public:
  bool shown = false;
  void Enable(engine::Vector3 position) {
    shown = true;
    transform()->SetPosition(position);
  }
  void Disable() { shown = false; }
};

}  // namespace Korvane
