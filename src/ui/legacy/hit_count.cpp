/*
 * Shows scores as a stack of reusable boxes that pop, slide down and fade. The controller takes a
 * hidden box or instantiates one, resets it with _Start, then gives every active box one feed
 * step, which starts that box's coroutines. Two parallel lists hold the boxes and the depth of
 * each slot, and a box's index counts the steps since it was shown. When a fade ends, the box
 * resets its index and deactivates itself, which is what makes it available again.
 */
#include "ui/legacy/hit_count.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"

namespace Korvane {

namespace {

// Guards the division in the fade: zero, negative, infinite and NaN times are all refused.
bool UsableFadeTime(float seconds) { return std::isfinite(seconds) && seconds > 0; }

}  // namespace

// ---- a box --------------------------------------------------------------------------------

void HitCountBoxComponent::Setup(const std::string& name, int32_t score) {
  // A fresh record puts the index back to 0 and drops old labels. A missing child leaves its
  // reference empty, and UpdataData then skips it.
  data = HitCountBoxData{};
  engine::Transform* nameChild = transform()->Find("name");
  engine::Transform* scoreChild = transform()->Find("score");
  data.name = engine::Ref<engine::Text>(nameChild ? nameChild->gameObject()->GetComponent<engine::Text>() : nullptr);
  data.score = engine::Ref<engine::Text>(scoreChild ? scoreChild->gameObject()->GetComponent<engine::Text>() : nullptr);
  UpdataData(name, score);
}

void HitCountBoxComponent::UpdataData(const std::string& name, int32_t score) {
  if (engine::Text* label = data.name.Get()) label->text = name;
  if (engine::Text* label = data.score.Get()) label->text = std::to_string(score);
}

void HitCountBoxComponent::_Start(float seconds) {
  // Full alpha is what lets Disappear begin, so this must run before the showing's first
  // _Movement.
  setAlpha(1);
  StartCoroutine(_Scale(1, 1.3f));
  isFirst = true;
  disapperTime = seconds;
}

void HitCountBoxComponent::_Movement(float toPosY) {
  if (!gameObject()->activeInHierarchy()) return;
  StartCoroutine(Disappear());
  // The first step after _Start only begins the fade: the box stays at the top while it pops, and
  // moves from the next step on.
  if (isFirst) {
    isFirst = false;
    return;
  }
  // Slot depths are positive and local y grows upwards, hence the minus sign. The slide begins
  // wherever the box is now.
  StartCoroutine(Movement(transform()->localPosition().y, -toPosY));
  StartCoroutine(_Scale(1.3f, 1));
}

void HitCountBoxComponent::setAlpha(float a) {
  if (auto* group = gameObject()->GetComponent<engine::CanvasGroup>()) group->SetAlpha(a);
}

float HitCountBoxComponent::alpha() const {
  const auto* group = gameObject()->GetComponent<engine::CanvasGroup>();
  return group ? group->alpha() : 1;
}

engine::Routine HitCountBoxComponent::_Scale(float from, float to) {
  const float d = std::abs(to - from);
  const bool shrinking = to < from;
  float t = 0, s = 0;
  while (s < d) {
    // Progress grows by 10 per second, so any range takes about 0.1 s. From 1 to 1.3 with 0.02 s
    // frames, the scale goes 1.06, 1.12, 1.18 and so on.
    t += engine::Time::deltaTime() * 10;
    s = std::min(d * t, d);  // the last step lands on `to` rather than past it
    const float scale = shrinking ? from - s : from + s;
    transform()->SetLocalScale(engine::Vector3{scale, scale, 1});
    co_await engine::NextFrame{};
  }
  transform()->SetLocalScale(engine::Vector3{to, to, 1});
}

engine::Routine HitCountBoxComponent::Movement(float from, float to) {
  // Positive only for a downward move: 0 to -30 gives 30. Otherwise the loop is skipped and the
  // box stays put.
  const float d = from - to;
  float t = 0, p = 0;
  while (p < d) {
    t += engine::Time::deltaTime() * 10;
    p = d * t;
    const engine::Vector3 at = transform()->localPosition();
    transform()->SetLocalPosition(engine::Vector3{at.x, from - p, 0});
    co_await engine::NextFrame{};
  }
  co_await engine::NextFrame{};
}

engine::Routine HitCountBoxComponent::Disappear() {
  if (alpha() != 1) co_return;  // a box fades once per showing
  // Game time, not a fixed step per rendered frame, so that the fade lasts as long at any
  // frame rate.
  while (alpha() > 0) {
    // Each frame removes its share of the whole fade: 0.1 s out of 2 s takes 0.05 off the alpha.
    // An unusable time goes straight to 0.
    setAlpha(UsableFadeTime(disapperTime) ? alpha() - engine::Time::deltaTime() / disapperTime : 0);
    co_await engine::NextFrame{};
  }
  data.boxIndex = 0;
  gameObject()->SetActive(false);
}

// ---- the controller -----------------------------------------------------------------------

void HitCount_Controller::Start() {
  // The lists are cleared together because they must keep the same length.
  scoreBoxList.clear();
  scoreBoxIndexList.clear();
  if (!UsableFadeTime(disapperTime))
    engine::Debug::LogWarning("HitCount_Controller: disapperTime is not above 0; boxes vanish at once");
}

void HitCount_Controller::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Mouse0)) ShowScoreFeed(kName, engine::Random::Range(0, 51));
}

float HitCount_Controller::TemplateHeight() const {
  const engine::GameObject* box = scoreBox.Get();
  const auto* rect = box ? box->GetComponent<engine::RectTransform>() : nullptr;
  return rect ? rect->sizeDelta.y : 0;
}

void HitCount_Controller::ShowScoreFeed(const std::string& s, int32_t score) {
  HitCountBoxComponent* shown = nullptr;
  for (const auto& ref : scoreBoxList) {
    HitCountBoxComponent* box = ref.Get();
    // Only a box whose own active flag is off is free; references that no longer resolve are
    // passed over.
    if (!box || box->gameObject()->activeSelf()) continue;
    box->UpdataData(s, score);
    // A reused box still has the position of its last slot, so it goes back to the top before it
    // is shown.
    box->transform()->SetLocalPosition(engine::Vector3{0, 0, 0});
    box->gameObject()->SetActive(true);
    shown = box;
    break;
  }
  if (!shown) {
    engine::GameObject* made = scoreBox.Get() ? engine::Object::Instantiate(scoreBox.Get()) : nullptr;
    auto* box = made ? made->GetComponent<HitCountBoxComponent>() : nullptr;
    if (!box) return engine::Debug::LogError("HitCount_Controller: the score box template has no HitCountBoxComponent");
    if (engine::GameObject* column = content.Get()) made->transform()->SetParent(column->transform(), false);
    made->transform()->SetLocalPosition(engine::Vector3{0, 0, 0});
    scoreBoxList.emplace_back(box);
    // Each new box adds one deeper slot: a template 40 high gives 20, 40, 60.
    scoreBoxIndexList.push_back(TemplateHeight() * 0.5f * static_cast<float>(scoreBoxList.size()));
    box->Setup(s, score);
    made->SetActive(true);
    shown = box;
  }
  // Comes before the loop, because the new box takes its own first step there along with the older
  // ones.
  shown->_Start(disapperTime);
  for (const auto& ref : scoreBoxList) {
    HitCountBoxComponent* box = ref.Get();
    if (!box || !box->gameObject()->activeInHierarchy() || !box->enabled()) continue;
    const auto step = static_cast<std::size_t>(box->GetData().boxIndex);
    // Indices past the end use the deepest slot. A box in the first list means a slot in the
    // second, so the size minus 1 cannot wrap below zero.
    box->_Movement(scoreBoxIndexList[std::min(step, scoreBoxIndexList.size() - 1)]);
    // Counted after the step, so a new box uses slot 0 now and slot 1 at the next score.
    box->AddBoxIndex();
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::HitCountBoxComponent)
KORVANE_DEFINE_TYPE(Korvane::HitCount_Controller)
