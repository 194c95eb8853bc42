#pragma once
// RenderQueueHelper gives a group of renderers private copies of their materials with
// another render queue, and later puts their own materials back (computer-driven units
// switch their draw order in some animation states). Copies are pooled per shared material
// and reused across ids; record lists come from the generic list pool and material arrays
// are reused per length, so switching back and forth allocates little once warm.
// RendererUtility moves every renderer under a transform to a layer.
// State lives in the current world. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"

namespace Korvane {

struct RenderQueueHelper {
  struct RegisteredRenderer {
    engine::Ref<engine::Renderer> renderer;
    std::unique_ptr<std::vector<std::shared_ptr<engine::Material>>> sharedMaterials;
    std::unique_ptr<std::vector<std::shared_ptr<engine::Material>>> instanceMaterials;
  };

  // Records the renderers and their current materials; ids count from 0.
  static int Register(const std::vector<engine::Renderer*>& renderers);
  // Puts copies with that queue on the renderers (ignored for an unknown id).
  static void SetRenderQueue(int id, int renderQueue);
  // Puts the registered materials back (ignored for an unknown id).
  static void Reset(int id);
  // Gives everything back and forgets the id; the renderers keep what they show.
  static void Unregister(int id);
  // Free copies of that shared material.
  static int FreeCopies(const engine::Material* shared);
};

struct RendererUtility {
  // Every renderer under the parent (inactive objects included) goes to the layer, and with
  // an anchor, samples light probes there.
  static void SetRenderersLayer(engine::Transform* parent, int layer);
  static void SetRenderersLayer(engine::Transform* parent, int layer, engine::Transform* probeAnchor);
};

}  // namespace Korvane
