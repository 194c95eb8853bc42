#pragma once
// Small helpers the HUD's widgets share.

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"

namespace Korvane::UI::hud {

// Switches an object only when its own state differs (no needless enable or disable hooks).
inline void SetShown(engine::GameObject* go, bool shown) {
  if (go && go->activeSelf() != shown) go->SetActive(shown);
}

// A state "played to its end" on layer 0 (any state when `state` is empty); without an
// animator at once.
inline bool PlayedToEnd(const engine::Animator* animator, const std::string& state) {
  if (!animator) return true;
  const engine::StateSnapshot current = animator->GetCurrentStateSnapshot(0);
  return (state.empty() || current.IsName(state)) && current.normalizedTime >= 1;
}

// Whether the animator's layer-0 state is `state` and not yet at its end.
inline bool StillPlaying(const engine::Animator* animator, const std::string& state) {
  if (!animator) return false;
  const engine::StateSnapshot current = animator->GetCurrentStateSnapshot(0);
  return current.IsName(state) && current.normalizedTime < 1;
}

}  // namespace Korvane::UI::hud
