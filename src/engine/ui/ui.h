#pragma once
// The user-interface model: text elements, images with the material they are drawn with,
// screen rectangles, raw images, canvas scalers and groups, a slider and buttons. Headless:
// every widget is data that tests read back and click. The dialogs built of them are the
// interface toolkit's (src/ui/toolkit).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"

namespace engine {

class GameObject;
class Transform;

class Text : public Behaviour {
  KORVANE_DECLARE_TYPE(Text, Behaviour, "UI.Text")

 public:
  std::string text;
  Color color = Color::white;
  static void DeclareFields(Fields<Text>& f) { f.Field("text", &Text::text).Field("color", &Text::color); }
};

// An image element; `material` is the one it is drawn with (none: the default), `color`
// its tint, `sprite` the name of the sprite it shows (empty: none).
class Image : public Behaviour {
  KORVANE_DECLARE_TYPE(Image, Behaviour, "UI.Image")

 public:
  std::shared_ptr<Material> material;
  Color color = Color::white;
  std::string sprite;
  static void DeclareFields(Fields<Image>& f) { f.Field("color", &Image::color).Field("sprite", &Image::sprite); }
};

// A screen rectangle: its anchored position and its size. The anchors are the fractions of
// the parent's rectangle its corners are pinned to; while they are together (the default)
// the size is the rectangle's own width and height, which rect() gives.
class RectTransform : public Behaviour {
  KORVANE_DECLARE_TYPE(RectTransform, Behaviour, "UI.RectTransform")

 public:
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  static void DeclareFields(Fields<RectTransform>& f) {
    f.Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax);
  }
  Rect rect() const { return {-sizeDelta.x / 2, -sizeDelta.y / 2, sizeDelta.x, sizeDelta.y}; }
};

// A texture drawn through a window of its UV space ((0, 0, 1, 1) shows all of it).
class RawImage : public Behaviour {
  KORVANE_DECLARE_TYPE(RawImage, Behaviour, "UI.RawImage")

 public:
  std::string texture;  // by name, as content refers to textures
  Rect uvRect{0, 0, 1, 1};
  Color color = Color::white;
};

// How a canvas sizes its elements: at their pixel size, or scaled from a reference resolution
// to the screen's.
enum class CanvasScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

class CanvasScaler : public Behaviour {
  KORVANE_DECLARE_TYPE(CanvasScaler, Behaviour, "UI.CanvasScaler")

 public:
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{800, 600};
  static void DeclareFields(Fields<CanvasScaler>& f) {
    f.Field("uiScaleMode", &CanvasScaler::uiScaleMode).Field("referenceResolution", &CanvasScaler::referenceResolution);
  }
};

// The opacity of an element and everything under it.
// A value between minValue and maxValue (0 to 1 unless set); writes are clamped.
class Slider : public Behaviour {
  KORVANE_DECLARE_TYPE(Slider, Behaviour, "UI.Slider")

 public:
  float minValue = 0, maxValue = 1;
  float value() const { return value_; }
  void SetValue(float v);
  static void DeclareFields(Fields<Slider>& f) {
    f.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue).Field("value", &Slider::value_);
  }

 private:
  float value_ = 0;
};

// The opacity and input switches of a group of elements; alpha writes are clamped to 0..1.
class CanvasGroup : public Behaviour {
  KORVANE_DECLARE_TYPE(CanvasGroup, Behaviour, "UI.CanvasGroup")

 public:
  bool interactable = true;
  bool blocksRaycasts = true;
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  static void DeclareFields(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha_)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  }

 private:
  float alpha_ = 1;
};

class Button : public Behaviour {
  KORVANE_DECLARE_TYPE(Button, Behaviour, "UI.Button")

 public:
  bool interactable = true;
  Event<> onClick;
  // A click reaches onClick only on an active, enabled, interactable button. True when it did.
  bool Click();
  static void DeclareFields(Fields<Button>& f) { f.Field("interactable", &Button::interactable); }
};

}  // namespace engine
