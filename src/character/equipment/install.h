#pragma once
// The equipment's components that templates name by type: a program whose code mentions
// none of them calls this at start-up so that its templates can carry them.

namespace Korvane::character::equipment {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace Korvane::character::equipment
