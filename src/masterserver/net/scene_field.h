#pragma once
// A reference to a scene by name, as framework components keep it in their settings.

#include <string>
#include <utility>

#include "engine/core/fields.h"

namespace Vessik::Networking {

class SceneField {
 public:
  SceneField() = default;
  explicit SceneField(std::string sceneName) : m_SceneName(std::move(sceneName)) {}

  const std::string& SceneName() const { return m_SceneName; }
  bool IsSet() const { return !m_SceneName.empty(); }
  operator const std::string&() const { return m_SceneName; }  // NOLINT: used where a scene name is expected

  static void DeclareFields(engine::Fields<SceneField>& f) { f.Field("m_SceneName", &SceneField::m_SceneName); }

 private:
  std::string m_SceneName;
};

}  // namespace Vessik::Networking
