#pragma once
// Registers the demo scene's script types, so that a scene document names them before any
// code of the program has.

namespace Korvane::Demo {

void RegisterDemoTypes();

}  // namespace Korvane::Demo
