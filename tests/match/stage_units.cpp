// The registration of the types the header of the same name declares.
#include "match/stage_units.h"

KORVANE_DEFINE_TYPE(match_test::StageHealth)
KORVANE_DEFINE_TYPE(match_test::StageUnit)
KORVANE_DEFINE_TYPE(match_test::StageUnitSpawner)
KORVANE_DEFINE_TYPE(match_test::RecordingCheckPoint)
