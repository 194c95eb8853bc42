#pragma once
// The weapons' and health's components that templates name by type (guns, bodies, health),
// and the equipment's they stand on: a program whose code mentions none of them calls this
// at start-up so that its templates can carry them.

namespace Korvane {

void RegisterCombatTypes();

}  // namespace Korvane
