#include "engine/render/video_player.h"

KORVANE_DEFINE_TYPE(engine::VideoPlayer)
