#pragma once
// UIProbe: what a screen shows at an object path, read back without pixels.
//
//   auto r = Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content/Text");
//   r.found, r.text, r.active, r.alpha, r.interactable, r.sprite
//
// The path starts at a root object of a loaded scene (the first root of that name, the
// persistent scene last) and goes down by child names; inactive objects are found too.
// - text: the object's text element, "" without one.
// - active: the object is active in the hierarchy.
// - alpha: the opacity it is drawn with: its image's or text's own opacity times the alpha
//   of every canvas group on it and above it.
// - interactable: its button (or slider) takes input: the button is interactable and no
//   canvas group on it or above it is non-interactable; false without a button.
// - sprite: the sprite name of its image, "" without one.
// A path that names nothing reads found = false and the defaults.

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace Korvane::UI {

struct UIProbeReading {
  bool found = false;
  std::string text;
  bool active = false;
  float alpha = 0;
  bool interactable = false;
  std::string sprite;
};

struct UIProbe {
  // The root objects of the loaded scenes in the order paths are looked up in (the
  // persistent scene's last), which is also the order they are drawn in.
  static void Roots(std::vector<engine::GameObject*>& out);
  static engine::GameObject* Find(std::string_view path);
  static UIProbeReading Read(std::string_view path);
  static UIProbeReading Read(const engine::GameObject* object);
};

}  // namespace Korvane::UI
