// The registration of the types the header of the same name declares.
#include "engine/scene/scene_test_support.h"

KORVANE_DEFINE_TYPE(scenetest::Tracer)
KORVANE_DEFINE_TYPE(scenetest::Health)
KORVANE_DEFINE_TYPE(scenetest::Forwarder)
KORVANE_DEFINE_TYPE(scenetest::Uncreatable)
