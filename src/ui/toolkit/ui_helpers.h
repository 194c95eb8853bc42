#pragma once
// Helpers many screens call, and small components screens place on interface objects.
//
// - UIExtensions: a term shown through a text's localization binding (or as plain text when
//   it has none or the term no translation), whether an input field is empty, whether an
//   object has an active child, a text's opacity on a 0 to 255 scale, and whether two lists
//   have one element each (logging when not).
// - UIUtility: the decimal texts of numbers, made once per world and number, for counters
//   that change every frame.
// - HasComponent<T>(object): the object has a live component of type T.
// - SetShown / IsShown: a referenced object shown or hidden, and whether it is there and shown.
// - UIMarquee loops its objects along an axis like a conveyor; ColorAlphaFollowing shows its
//   graphic with a target's visibility and a share of its opacity; AntiEnable hides its target
//   while any of its others is shown; AutoSymbolDisplayer shows a translated message followed
//   by a cycling run of symbols; ClickEventDetector tells whether a pointer is held on it;
//   Disabler hides its object; AndriodBackButtonHandler clicks
//   its button on the back key while it is enabled; NicerOutlineColor colours its outline by
//   whether its control takes input; RemoveAlpha copies its camera's image through a material.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace engine {
class Transform;
}

namespace Korvane::UI {

inline void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}

inline bool IsShown(const engine::Ref<engine::GameObject>& object) {
  auto* o = object.Get();
  return o && o->activeSelf();
}

struct UIExtensions {
  static void SetLocalizeText(engine::Text* text, const std::string& term);
  // A missing field counts as empty.
  static bool isTextEmpty(const engine::InputField* field) { return !field || field->text.empty(); }
  static bool hasActiveChild(const engine::Transform* parent);
  // Keeps the colour and sets the opacity to alpha / 255.
  static void ChangeTextAlpha(engine::Text* text, float alpha);
  template <class T, class U>
  static bool isEqualList(const std::vector<T>& source, const std::vector<U>& compare) {
    if (source.size() == compare.size()) return true;
    engine::Debug::LogError("two list not Equal || Source" + std::to_string(source.size()) + " Compare" +
                            std::to_string(compare.size()));
    return false;
  }
};

struct UIUtility {
  // The same string object for the same number, for the world's life.
  static const std::string& GetCachedDigitString(int32_t digit);
  static void SetDigitText(engine::Text* text, int32_t currentValue);
  // Nothing when lastValue already holds currentValue; else writes it and stores it.
  static void SetDigitText(engine::Text* text, int32_t currentValue, std::optional<int32_t>& lastValue);
};

// Lays an object over its parent: its rectangle anchored at (0, 0) and (1, 1) without
// offsets, at scale 1 (the highlights and focus frames moved onto items).
void StretchOverParent(engine::GameObject* object);

// True when the object has a component of type T (a destroyed one counts as none).
template <class T>
bool HasComponent(const engine::GameObject* object) {
  return object && object->GetComponent<T>() != nullptr;
}

enum class MarqueeAxis : int32_t { Horizontal = 0, Vertical = 1 };

class UIMarquee : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UIMarquee, engine::Behaviour, "Korvane.UI.UIMarquee")

 public:
  MarqueeAxis axis = MarqueeAxis::Horizontal;
  float animSpeed = 30;
  std::vector<engine::Ref<engine::RectTransform>> marqueeObjects;
  float minPos = 0;
  float maxPos = 0;

  static void DeclareFields(engine::Fields<UIMarquee>& f) {
    f.Field("axis", &UIMarquee::axis)
        .Field("animSpeed", &UIMarquee::animSpeed)
        .Field("marqueeObjects", &UIMarquee::marqueeObjects);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  float& OnAxis(engine::Vector2& v) const { return axis == MarqueeAxis::Horizontal ? v.x : v.y; }
};

class ColorAlphaFollowing : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ColorAlphaFollowing, engine::Behaviour, "Korvane.UI.ColorAlphaFollowing")

 public:
  engine::Ref<engine::Image> targetUI;
  engine::Ref<engine::Image> uiGraphic;
  float originAlpha = 1;
  float lastTargetAlpha = 1;

  static void DeclareFields(engine::Fields<ColorAlphaFollowing>& f) {
    f.Field("targetUI", &ColorAlphaFollowing::targetUI);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
};

class AntiEnable : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AntiEnable, engine::Behaviour, "Korvane.UI.AntiEnable")

 public:
  engine::Ref<engine::GameObject> target;
  std::vector<engine::Ref<engine::GameObject>> antiTargets;

  static void DeclareFields(engine::Fields<AntiEnable>& f) {
    f.Field("target", &AntiEnable::target).Field("antiTargets", &AntiEnable::antiTargets);
  }

 protected:
  void LateUpdate() override;
};

// Whether a pointer is held down on its object: the event system's pointer-down sets it,
// pointer-up and pointer-exit clear it.
class ClickEventDetector : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(ClickEventDetector, engine::Behaviour, "Korvane.UI.ClickEventDetector")

 public:
  bool clickDownState() const { return _clickDownState; }
  bool HandlesPointerEvent(engine::PointerEventType type) const override {
    return type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
  }
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData&) override {
    if (type == engine::PointerEventType::Down) OnPointerDown();
    else OnPointerUp();
  }
  void OnPointerDown() { _clickDownState = true; }
  void OnPointerUp() { _clickDownState = false; }
  void OnPointerExit() { _clickDownState = false; }

 private:
  bool _clickDownState = false;
};

// The camera's image copied to its output through the material (a plain copy without one).
class RemoveAlpha : public engine::Behaviour, public engine::ImageEffect {
  KORVANE_DECLARE_TYPE(RemoveAlpha, engine::Behaviour, "Korvane.UI.RemoveAlpha")

 public:
  std::shared_ptr<engine::Material> material;
  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination) override {
    engine::Graphics::Blit(source, destination, material);
  }
};

}  // namespace Korvane::UI

class AutoSymbolDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AutoSymbolDisplayer, engine::Behaviour, "AutoSymbolDisplayer")

 public:
  engine::Ref<engine::Text> text;
  std::string message;
  std::string messageProcess;
  std::string symbol = "...";
  std::string stmbolArr;
  int32_t index = 0;
  float intervalTime = 0.5f;
  float countTime = 0;

  static void DeclareFields(engine::Fields<AutoSymbolDisplayer>& f) {
    f.Field("text", &AutoSymbolDisplayer::text)
        .Field("message", &AutoSymbolDisplayer::message)
        .Field("symbol", &AutoSymbolDisplayer::symbol)
        .Field("intervalTime", &AutoSymbolDisplayer::intervalTime);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { stmbolArr = symbol; }
  void Update() override;
};

namespace KorvaneUI {

class NicerOutlineColor : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NicerOutlineColor, engine::Behaviour, "KorvaneUI.NicerOutlineColor")

 public:
  engine::Ref<engine::Selectable> target;
  engine::Color interactableColor = engine::Color::white;
  engine::Color notInteractableColor = engine::Color::white;
  engine::Ref<engine::Outline> outline;
  bool wasInteractable = false;

  static void DeclareFields(engine::Fields<NicerOutlineColor>& f) {
    f.Field("target", &NicerOutlineColor::target)
        .Field("interactableColor", &NicerOutlineColor::interactableColor)
        .Field("notInteractableColor", &NicerOutlineColor::notInteractableColor);
  }

 protected:
  void Awake() override {
    outline = engine::Ref<engine::Outline>(gameObject()->GetComponent<engine::Outline>());
  }
  void Start() override { Apply(); }
  void LateUpdate() override {
    if (auto* t = target.Get(); t && t->interactable != wasInteractable) Apply();
  }

 private:
  void Apply() {
    auto* t = target.Get();
    auto* effect = outline.Get();
    if (!t || !effect) return;
    effect->effectColor = t->interactable ? interactableColor : notInteractableColor;
    wasInteractable = t->interactable;
  }
};

class Disabler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Disabler, engine::Behaviour, "KorvaneUI.Disabler")

 public:
  void Disable() { gameObject()->SetActive(false); }
};

}  // namespace KorvaneUI

namespace Utilities {

class AndriodBackButtonHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AndriodBackButtonHandler, engine::Behaviour, "Utilities.AndriodBackButtonHandler")

 public:
  engine::Button* button() const { return button_.Get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ClickButton();
  engine::Ref<engine::Button> button_;
  bool registered_ = false;
};

}  // namespace Utilities
