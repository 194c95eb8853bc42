#pragma once
// The start-up entry of match/: the types of its components that only content names
// (templates, scenes, rule assets) are linked in and known to the type registry once
// RegisterTypes() has run, before the first template is read.

#include "foundation/role.h"

namespace Korvane::match {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// Fills this world's match hooks: the soldiers' dropped ammunition, weapon effects and
// animation events (shown only on a client), and on a phone the rules of the games it hosts.
void Install(Role role);

}  // namespace Korvane::match
