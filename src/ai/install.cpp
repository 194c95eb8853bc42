/*
 * Installs the scene unit template check identically for every role.
 */
#include "ai/install.h"

#include "ai/ai_unit_templates.h"

namespace Korvane::ai {

void Install(Role role) {
  (void)role;
  InstallSceneUnitTemplateCheck();
}

}  // namespace Korvane::ai
