#pragma once
// The kinds of the hub tutorial's chain. The training match reports Training when it is
// played through; the hub's tutorial manager keeps the chain itself.

#include <cstdint>

namespace Korvane {

enum class TutorialMissionType : std::int32_t { Training = 0, PvE = 1, Shop = 2, Upgrade = 3, PvP = 4 };

}  // namespace Korvane
