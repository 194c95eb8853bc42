#pragma once

namespace Korvane {

// Registers the computer-driven soldier's components (and the fill-ins' that pose as players)
// with the type registry, so that templates can name them before any code does; a program
// whose match scenes spawn soldiers or fill-ins calls it at start-up.
void RegisterSoldierTypes();

}  // namespace Korvane
