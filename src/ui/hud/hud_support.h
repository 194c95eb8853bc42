#pragma once
// Small helpers the HUD's widgets share.

#include "engine/core/game_object.h"

namespace Korvane::UI::hud {

// Switches an object only when its own state differs (no needless enable or disable hooks).
inline void SetShown(engine::GameObject* go, bool shown) {
  if (go && go->activeSelf() != shown) go->SetActive(shown);
}

}  // namespace Korvane::UI::hud
