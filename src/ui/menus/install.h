#pragma once
// The start-up entry of ui/menus/: the entrance's and the settings screen's component types,
// named only by their templates in data/ui.

#include "foundation/role.h"

namespace Korvane::ui::menus {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// On a phone: the hub characters' conversations through the session and the hub panels, the
// stages' cutscenes and the master's message codes in the player's language.
void Install(Role role);

// The session's texts of the master's message codes ("IP" and the like) become the language
// source's translations, the code itself when it has none. In the current world.
void InstallMessageCodeTranslation();

}  // namespace Korvane::ui::menus
