#pragma once
// The hub's types that only content names (the visitors' template parts, the scene's table of
// places) and the hub's rule kind ("Korvane.SafeZoneRule") for the rule assets. A program
// that loads hub content calls it at start-up, before any asset is read.

namespace Korvane::safezone {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace Korvane::safezone
