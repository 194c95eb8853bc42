#pragma once
// The two tutorials' reach into the client: the hub tutorial manager's services (the session's
// mission states, the stage cache, the player's level and helmets, the mission counting that
// reports to the master, the hub's screens) and the training match's report of a finished
// training to the hub tutorial. Once per client world, at the role's start-up.

namespace Korvane {

void InstallTutorialWiring();

}  // namespace Korvane
