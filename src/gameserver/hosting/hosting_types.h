#pragma once
// The hosting components that scene files name, registered with the type registry so that a
// scene can hold them before any code mentions them.

namespace Korvane {

void RegisterHostingTypes();

}  // namespace Korvane
