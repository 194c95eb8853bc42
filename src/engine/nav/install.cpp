/*
 * Asks the surface and agent components for their static types; the calls themselves are what
 * reference their code at link time.
 */
#include "engine/nav/install.h"

#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_surface.h"
#include "engine/prefs/files.h"

namespace engine::nav {

void RegisterTypes() {
  NavSurface::StaticType();
  NavAgent::StaticType();
}

}  // namespace engine::nav
