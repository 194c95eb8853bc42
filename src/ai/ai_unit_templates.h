#pragma once
// Templates of computer-driven units. A unit template must carry, beside its AIUnitMotor,
// the navigation agent it walks with and its AIUnitHealth; one without them is refused at
// load, with the template named in the error, and is not registered.

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

namespace Korvane {

// Empty when `prefab` may serve as the unit template `id`, else why not.
std::string CheckAIUnitTemplate(const std::string& id, const engine::GameObject* prefab);
// Checks the template and registers it as a spawnable template; false (logged) when refused.
bool RegisterAIUnitTemplate(const std::string& id, engine::GameObject* prefab);
// Reads a template document (one root object) into a sleeping scene of the current world,
// checks and registers it under `id`; false (logged, and nothing kept) when refused.
bool LoadAIUnitTemplate(const std::string& id, std::string_view documentText, const std::string& source);
// The same for any kind of unit template: `check` gives why the loaded root may not serve as
// `id` (empty: it may), and `kind` names the kind in the errors ("<kind> \"<id>\" ...").
bool LoadUnitTemplate(const std::string& kind, const std::string& id, std::string_view documentText,
                      const std::string& source, const std::function<std::string(const engine::GameObject*)>& check);
// Has every template a scene registers that drives a computer-driven unit (a match's fill-in
// too) pass its motor's own check (the skills its commander uses have their triggers, ...).
void InstallSceneUnitTemplateCheck();

}  // namespace Korvane
