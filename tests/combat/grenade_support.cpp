// The registration of the types the header of the same name declares.
#include "combat/grenade_support.h"

KORVANE_DEFINE_TYPE(Korvane::combattest::BlastTarget)
