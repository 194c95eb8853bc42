#pragma once
// The start-up entry of ui/menus/: the entrance's and the settings screen's component types,
// named only by their templates in data/ui.

#include "foundation/role.h"

namespace Korvane::ui::menus {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// On a phone: the hub characters' conversations through the session and the hub panels, and
// the stages' cutscenes.
void Install(Role role);

}  // namespace Korvane::ui::menus
