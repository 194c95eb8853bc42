#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

void Slider::SetValue(float v) { value_ = std::clamp(v, minValue, maxValue); }

void CanvasGroup::SetAlpha(float alpha) {
  if (std::isfinite(alpha)) alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace engine

namespace KorvaneUI {

void Dialog::Awake() { Build(); }

void Dialog::OnDestroy() {
  if (auto* b = confirm_.Get()) b->onClick.Remove(this, &Dialog::OnConfirmClicked);
  if (auto* b = close_.Get()) b->onClick.Remove(this, &Dialog::OnCloseClicked);
}

void Dialog::Build() {
  if (panel_.Get()) return;
  auto* panel = engine::GameObject::Create("Panel", transform());
  text_ = engine::Ref<engine::Text>(engine::GameObject::Create("Text", panel->transform())->AddComponent<engine::Text>());
  confirm_ = engine::Ref<engine::Button>(
      engine::GameObject::Create("ConfirmButton", panel->transform())->AddComponent<engine::Button>());
  close_ = engine::Ref<engine::Button>(
      engine::GameObject::Create("CloseButton", panel->transform())->AddComponent<engine::Button>());
  confirm_.Get()->onClick.Add(this, &Dialog::OnConfirmClicked);
  close_.Get()->onClick.Add(this, &Dialog::OnCloseClicked);
  panel->SetActive(false);
  panel_ = engine::Ref<engine::GameObject>(panel);
}

void Dialog::Show(const std::string& message, std::function<void(bool)> onConfirm) {
  Build();
  if (!panel_.Get()->activeSelf()) panel_.Get()->SetActive(true);
  text_.Get()->text = message;
  onConfirm_ = std::move(onConfirm);
}

bool Dialog::isShown() const { return panel_.Get() && panel_.Get()->activeInHierarchy(); }

const std::string& Dialog::message() const {
  static const std::string none;
  return text_.Get() ? text_.Get()->text : none;
}

void Dialog::Answer(bool confirmed) {
  if (!isShown()) return;
  panel_.Get()->SetActive(false);
  // Taken before the call: the callback may show the dialog again with a new one.
  auto callback = std::move(onConfirm_);
  onConfirm_ = nullptr;
  if (callback) callback(confirmed);
}

}  // namespace KorvaneUI

KORVANE_DEFINE_TYPE(engine::Text)
KORVANE_DEFINE_TYPE(engine::Image)
KORVANE_DEFINE_TYPE(engine::RectTransform)
KORVANE_DEFINE_TYPE(engine::RawImage)
KORVANE_DEFINE_TYPE(engine::CanvasScaler)
KORVANE_DEFINE_TYPE(engine::Slider)
KORVANE_DEFINE_TYPE(engine::CanvasGroup)
KORVANE_DEFINE_TYPE(engine::Button)
KORVANE_DEFINE_TYPE(KorvaneUI::Dialog)
KORVANE_DEFINE_TYPE(KorvaneUI::ErrorDialog)
KORVANE_DEFINE_TYPE(KorvaneUI::NoticeDialog)
KORVANE_DEFINE_TYPE(KorvaneUI::ConfirmOrTerminateDialog)
