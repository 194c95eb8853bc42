#pragma once
// Registers the computer-driven soldier's components (and the fill-ins' that pose as players)
// with the type registry, so that templates can name them before any code does; a program
// whose match scenes spawn soldiers or fill-ins calls it at start-up.

namespace Korvane::ai::soldiers {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace Korvane::ai::soldiers
