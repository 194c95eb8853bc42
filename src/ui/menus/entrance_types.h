#pragma once
// The entrance's component types are named only by its templates in data/ui; this makes
// them known to the type registry before a template is read.

namespace Korvane::UI {

void RegisterEntranceTypes();

}  // namespace Korvane::UI
