#pragma once
// The HUD's component types, named by the HUD templates of data/ui; a program that loads
// those templates calls this once at start-up (the types register on first use).

namespace Korvane::UI {

void RegisterHudTypes();

}  // namespace Korvane::UI
