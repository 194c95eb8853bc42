#pragma once
// The hosting components that scene files name, registered with the type registry so that a
// scene can hold them before any code mentions them.

namespace Korvane::gameserver::hosting {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace Korvane::gameserver::hosting
