#pragma once
// Stopping on SIGINT and SIGTERM: the next frame after the signal logs "korvane: stopping" and
// asks the application to quit, so the world shuts down as at any other quit. For the
// program's one world (and the test programs built beside it).

namespace engine {
class World;
}

namespace korvane {

// Installs the handlers for `world`, which must outlive them until ClearStopSignals().
void InstallStopSignals(engine::World& world);
// Once the world is gone: a late signal then only sets the flag.
void ClearStopSignals();

}  // namespace korvane
