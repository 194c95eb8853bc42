#pragma once
// CheckPointBlocker: fades the materials of a checkpoint object in while the object is
// active and out after it (CheckPointObject), over transitionDuration, by scaling one
// property of each material: the alpha of a colour, or a float. The fully shown level is the
// property's value on the renderer's own material when the blocker first touched it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "match/check_point_object.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

namespace Korvane {

enum class TrasparentControlType : std::uint8_t { Color = 0, Float = 1 };

class CheckPointBlocker : public engine::Behaviour, public ICheckPointBlocker {
  KORVANE_DECLARE_TYPE(CheckPointBlocker, engine::Behaviour, "Korvane.CheckPointBlocker")

 public:
  struct TransparentBlockerSetup {
    engine::Ref<engine::Renderer> renderer;
    TrasparentControlType trasparentControlType = TrasparentControlType::Color;
    std::string propertyName;

    // Nothing without a renderer; nothing when t is the last applied one.
    void Apply(float t);
    std::shared_ptr<engine::Material> material() const { return material_; }
    float displayAlpha() const { return displayAlpha_; }

   private:
    bool initialized_ = false;
    std::shared_ptr<engine::Material> material_;
    float displayAlpha_ = 1;
    std::optional<float> lastT_;
  };

  float transitionDuration = 0.5f;
  std::vector<TransparentBlockerSetup> setups;
  float t = 0;

  // One frame's step towards shown or hidden; true while still visible (t above 0.01).
  bool Step(bool enabled);
  void UpdateCheckPointBlocker(bool show) override { Step(show); }
  bool IsBlockerVisible() const override { return t > kVisibleAbove; }

  static constexpr float kVisibleAbove = 0.01f;
};

}  // namespace Korvane
