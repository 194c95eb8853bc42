#pragma once
// The start-up entry of ui/lobby/: the types of its components that only content names
// (templates, scenes, rule assets) are linked in and known to the type registry once
// RegisterTypes() has run, before the first template is read.

#include "foundation/role.h"

namespace Korvane::ui::lobby {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// On a phone: the hub's walks close the menus and its cooperative spots open their screen,
// and the hub's menus are made from the "ui" bundle whenever the hub scene loads.
void Install(Role role);

}  // namespace Korvane::ui::lobby
