#pragma once
// The side a process's world plays in the game: a phone (which also hosts its own solo and
// tutorial games) or the spawned game server. A library's `Install(role)` fills the hooks of
// this world that side needs; the master's families install through src/gameops instead.

namespace Korvane {

enum class Role { Client, GameServer };

}  // namespace Korvane
