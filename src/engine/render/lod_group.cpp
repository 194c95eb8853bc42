/*
 * Registers the engine type LODGroup, a behaviour with no state of its own.
 */
#include "engine/render/lod_group.h"

KORVANE_DEFINE_TYPE(engine::LODGroup)
