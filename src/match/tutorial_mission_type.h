#pragma once
// The hub tutorial chain's kinds, shared by the training match (which reports Training) and
// the hub tutorial.

#include <cstdint>

namespace Korvane {

enum class TutorialMissionType : std::int32_t { Training = 0, PvE = 1, Shop = 2, Upgrade = 3, PvP = 4 };

}  // namespace Korvane
