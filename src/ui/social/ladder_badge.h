#pragma once
// The ladder badge of a named player, for the rows and panels that show other players: the
// badge registry (GameUISettingCenter) only draws a rank, this asks the master for the rank.
// Main thread only.

#include <string>

#include "engine/ui/ui.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

// Asks the master for the player's place in the current ranked season and shows its badge
// (Undetermined when the master has none). With disableImageWhenLoad the image is hidden
// until the answer; without a current season nothing is asked. An answer that comes after
// the registry or the image went away changes nothing.
void SetLadderRankImage(GameUISettingCenter& center, const std::string& username, engine::Image* targetImage,
                        bool disableImageWhenLoad);

}  // namespace Korvane::UI
