#pragma once
// The soldier's ties to the rest of the match that the combat code reaches through hooks:
// the dropped ammunition of a kill (the match scene's manager), the animation events'
// actions, the footsteps' sets of the content and, where shots are shown, the guns' effects
// and the pose's recoil. And, on a phone, the rule of the match its game server plays.

namespace Korvane {

// Once per world, before the first match scene loads. `showsEffects`: a process with a
// client (a phone, or a host); a game server shows nothing.
void InstallSoldierHooks(bool showsEffects);

// Once per phone world: a match scene's GameManager takes the rule of the server's game
// mode from the game settings' mode table, read from the bundle that entry names, which the
// phone has open by then. A mode outside the table, one without a rule, or a rule that is
// not open or does not read gives no rule (logged, naming the asset). A game server fills
// this from its own table instead.
void InstallPhoneRuleProvider();

}  // namespace Korvane
