#include "combat/match_hook.h"

namespace Korvane {
namespace {
engine::WorldLocal<ICombatMatch*> current;
// Stateless: the answers of a world without a match.
ICombatMatch& NoMatch() {
  static ICombatMatch none;
  return none;
}
}  // namespace

ICombatMatch& CombatMatch() {
  ICombatMatch* match = current.Get();
  return match ? *match : NoMatch();
}

void SetCombatMatch(ICombatMatch* match) { current.Get() = match; }

}  // namespace Korvane
