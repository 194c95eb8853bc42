#pragma once
// The start-up entry of ai/ for the hooks it fills.

#include "foundation/role.h"

namespace Korvane::ai {

// Has every template a scene registers that drives a computer-driven unit pass its motor's
// own check, on either side.
void Install(Role role);

}  // namespace Korvane::ai
