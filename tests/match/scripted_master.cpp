// The registration of the types the header of the same name declares.
#include "match/scripted_master.h"

KORVANE_DEFINE_TYPE(match_test::WirePump)
