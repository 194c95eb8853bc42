// The registration of the types the header of the same name declares.
#include "match/match_worlds.h"

KORVANE_DEFINE_TYPE(match_test::TestEquipment)
KORVANE_DEFINE_TYPE(match_test::MatchManager)
