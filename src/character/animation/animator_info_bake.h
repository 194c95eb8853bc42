#pragma once
// The content build's step for animator controller documents: every AnimatorInfoManager
// entry (of any machine or state) receives the description records of its controller, so a
// controller loaded from a bundle carries them.

#include <string>
#include <string_view>

namespace Korvane {

struct AnimatorInfoBake {
  std::string text;   // the document with the records written in (empty on failure)
  std::string error;  // "<file>: <field>: <what is wrong>" when the controller was refused
  int entries = 0;    // the AnimatorInfoManager entries written
  explicit operator bool() const { return error.empty(); }
};

// Behaviour types the content build does not link are let through; everything else is
// checked as when the game loads the controller.
AnimatorInfoBake BakeAnimatorInfo(std::string_view text, std::string_view file);

}  // namespace Korvane
