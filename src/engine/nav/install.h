#pragma once
// The start-up entry of engine/nav/: the types of its components that only content names
// (templates, scenes, rule assets) are linked in and known to the type registry once
// RegisterTypes() has run, before the first template is read.

namespace engine::nav {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace engine::nav
