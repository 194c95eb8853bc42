// The registration of the types the header of the same name declares.
#include "engine/core/test_components.h"

KORVANE_DEFINE_TYPE(coretest::Recorder)
KORVANE_DEFINE_TYPE(coretest::RecorderB)
KORVANE_DEFINE_TYPE(coretest::EarlyRecorder)
KORVANE_DEFINE_TYPE(coretest::LateRecorder)
KORVANE_DEFINE_TYPE(coretest::Counter)
KORVANE_DEFINE_TYPE(coretest::Plain)
KORVANE_DEFINE_TYPE(coretest::Armor)
