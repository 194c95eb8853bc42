#pragma once
// SceneDocument: the JSON form of a scene, read through the type registry and the declared
// fields of its components.
//
//   {
//     "objects": [
//       {
//         "name": "Player", "id": 1, "transformId": 2,
//         "tag": "Player", "layer": 8, "active": true, "isStatic": false,
//         "localPosition": {"x": 0, "y": 1, "z": 0},
//         "localEulerAngles": {"y": 90},            // or "localRotation": {x, y, z, w}
//         "localScale": {"x": 1, "y": 1, "z": 1},
//         "components": [
//           {"type": "Korvane.Health", "id": 3, "fields": {"maxHealth": 50, "target": 2}}
//         ],
//         "children": [ ... objects of the same form ... ]
//       }
//     ]
//   }
//
// Every key is optional (defaults: "GameObject", "Untagged", layer 0, active, not static,
// the identity pose). Missing vector members keep their defaults. Ids are non-zero integers,
// unique in the file: "id" names the object or the component, "transformId" the object's
// Transform. A Ref field holds the id of its target (0 for none) and is resolved after every
// object of the file exists. Unknown keys are ignored, and so are field values of the wrong
// kind (see fields.h).
//
// Errors: a document that is not JSON or breaks the form above is refused as a whole, with
// one Debug::LogError naming the source and the place ("objects[0].children[1].layer").
// A component type that is unknown, or not a component that can be added, is logged and
// skipped; a reference to an id that the file does not define is logged and left empty.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/scene.h"

namespace engine {

class SceneDocument {
 public:
  SceneDocument();
  ~SceneDocument();
  SceneDocument(SceneDocument&&) noexcept;
  SceneDocument& operator=(SceneDocument&&) noexcept;

  // Reads and checks the whole document; `source` (usually the file name) goes into every
  // log line. False when it is refused; the document is then empty.
  bool Parse(std::string_view text, std::string source);
  bool empty() const;

  // Creates the document's objects as roots of `scene` (the active scene when invalid):
  // first all objects inactive with their components, then the fields and references,
  // then each root is activated in order, so that Awake and OnEnable run once everything
  // is in place. Can be called again for another copy.
  void Instantiate(Scene scene = {}) const;

  // The scene's root objects in the form above. Every object, Transform and component that
  // a Ref field inside the scene points at gets an id; refs to objects outside the scene
  // are written as 0.
  static std::string Write(Scene scene, bool pretty = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
