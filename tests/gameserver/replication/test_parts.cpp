// The registration of the types the header of the same name declares.
#include "gameserver/replication/test_parts.h"

KORVANE_DEFINE_TYPE(replication_test::PosePart)
KORVANE_DEFINE_TYPE(replication_test::PlaybackController)
KORVANE_DEFINE_TYPE(replication_test::CounterPart)
