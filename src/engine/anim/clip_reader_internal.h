#pragma once
// Private to the animation module: clips are read from their own documents and from the
// "clips" array of a controller document alike.

#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/anim/asset_reader_internal.h"

namespace engine::anim_detail {
bool ReadClip(AssetReader& reader, const JsonValue& doc, const std::string& path, AnimationClip& clip);
}
