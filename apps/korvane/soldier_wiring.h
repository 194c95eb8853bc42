#pragma once
// The soldier's ties to the rest of the match that the combat code reaches through hooks:
// the dropped ammunition of a kill (the match scene's manager), the animation events'
// actions and, where shots are shown, the guns' effects and the pose's recoil.

namespace korvane {

// Once per world, before the first match scene loads. `showsEffects`: a process with a
// client (a phone, or a host); a game server shows nothing.
void InstallSoldierHooks(bool showsEffects);

}  // namespace korvane
