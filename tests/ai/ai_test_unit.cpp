// The registration of the types the header of the same name declares.
#include "ai/ai_test_unit.h"

KORVANE_DEFINE_TYPE(ai_test::Walker)
KORVANE_DEFINE_TYPE(ai_test::Attacker)
