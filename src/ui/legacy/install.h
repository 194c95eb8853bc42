#pragma once
// The start-up entry of ui/legacy/: the older screens' types that a test or a program names
// before any of their code runs (the legacy library is linked whole into the program, so its
// types come with it there).

namespace Korvane::ui::legacy {

// Idempotent.
void RegisterTypes();

}  // namespace Korvane::ui::legacy
