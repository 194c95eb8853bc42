#pragma once
// The start-up entry of ui/legacy/demo/: the demo scene's script types, which only the scene
// document names.

namespace Korvane::ui::legacy::demo {

// Idempotent.
void RegisterTypes();

}  // namespace Korvane::ui::legacy::demo
