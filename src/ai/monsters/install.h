#pragma once
// The start-up entry of ai/monsters/: the types of its components that only content names
// (templates, scenes, rule assets) are linked in and known to the type registry once
// RegisterTypes() has run, before the first template is read.

#include "foundation/role.h"

namespace Korvane::ai::monsters {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// On a phone, the monsters' skill sets and the bosses' templates are read when the first scene
// loads with their bundles open. A game server reads them from its own bundles at start-up
// (`InstallZombieSkills`, `InstallBossTemplates`), where a document that does not read
// refuses the start: nothing is installed here for it.
void Install(Role role);

}  // namespace Korvane::ai::monsters
