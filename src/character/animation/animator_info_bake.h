#pragma once
// The content build's step for animator controller documents: every AnimatorInfoManager
// entry (of any machine or state) receives the description records of its controller, so a
// controller loaded from a bundle carries them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/anim/animation_clip.h"

namespace Korvane {

struct AnimatorInfoBake {
  std::string text;   // the document with the records written in (empty on failure)
  std::string error;  // "<file>: <field>: <what is wrong>" when the controller was refused
  int entries = 0;    // the AnimatorInfoManager entries written
  explicit operator bool() const { return error.empty(); }
};

// Behaviour types the content build does not link are let through; everything else is
// checked as when the game loads the controller. `clipAsset` finds the clip assets the
// controller names ("clipAssets"), and `asset` the assets its behaviours' fields name, as its
// bundle would.
using ClipAssetLookup = std::function<std::shared_ptr<const engine::AnimationClip>(std::string_view name)>;
using AssetLookup = std::function<std::shared_ptr<void>(std::type_index type, std::string_view name)>;
AnimatorInfoBake BakeAnimatorInfo(std::string_view text, std::string_view file, ClipAssetLookup clipAsset = {},
                                  AssetLookup asset = {});

}  // namespace Korvane
