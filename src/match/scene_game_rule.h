#pragma once
// A scene that plays one rule whatever the game mode (the training match, a dungeon level):
// the rule asset is read from a bundle as the scene wakes and becomes the scene's
// GameManager's constrained rule. A rule that does not read is logged and the scene keeps
// whatever rule the mode gives it.

#include <string>

#include "engine/core/behaviour.h"

namespace Korvane {

// Reads `ruleAsset` from `bundleName` and hands it to the scene's GameManager; `where` starts
// the log lines. False (logged) when it cannot; false and silent when no asset is named.
bool ApplySceneGameRule(const std::string& bundleName, const std::string& ruleAsset, const std::string& where);

class SceneGameRule : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SceneGameRule, engine::Behaviour, "Korvane.SceneGameRule")

 public:
  std::string bundleName;
  std::string ruleAsset;

  static void DeclareFields(engine::Fields<SceneGameRule>& f) {
    f.Field("bundleName", &SceneGameRule::bundleName).Field("ruleAsset", &SceneGameRule::ruleAsset);
  }

 protected:
  void Awake() override;
};

}  // namespace Korvane
