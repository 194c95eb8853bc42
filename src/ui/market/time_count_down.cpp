#include "ui/market/time_count_down.h"

#include <cstdio>

#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"

namespace Korvane::UI {

std::string TimeCountDownDisplayer::CountText(std::chrono::seconds remaining) {
  using namespace std::chrono;
  const long long total = remaining.count();
  constexpr long long kDay = 24 * 3600;
  if (total >= kDay) return std::to_string(total / kDay) + " " + ::LocalizationMessageCenter::DaysLeftString();
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", total / 3600, total % 3600 / 60);
  return text;
}

void TimeCountDownDisplayer::EnableTimeCountText(std::chrono::seconds remaining, std::function<void()> callback) {
  if (auto* obj = countDownObj.Get()) obj->SetActive(true);
  if (timeCountCor_) StopCoroutine(timeCountCor_);
  timeEndCallback_ = std::move(callback);
  timeCountCor_ = {};
  // A row set up while its page is still being switched on starts counting once it is on.
  pending_ = remaining;
  if (isActiveAndEnabled()) StartPending();
}

void TimeCountDownDisplayer::StartPending() {
  if (!pending_) return;
  const std::chrono::seconds remaining = *pending_;
  pending_.reset();
  timeCountCor_ = StartCoroutine(CountDown(remaining));
}

void TimeCountDownDisplayer::OnEnable() { StartPending(); }

void TimeCountDownDisplayer::DisableTimeCountText() {
  if (auto* obj = countDownObj.Get()) obj->SetActive(false);
  // A reused bundle row without a window must not be hidden by its earlier entry's countdown.
  if (timeCountCor_) StopCoroutine(timeCountCor_);
  timeCountCor_ = {};
  timeEndCallback_ = nullptr;
  pending_.reset();
}

void TimeCountDownDisplayer::OnDisable() {
  // The routine stops with the component, and its callback is dropped.
  pending_.reset();
  timeEndCallback_ = nullptr;
  timeCountCor_ = {};
}

engine::Routine TimeCountDownDisplayer::CountDown(std::chrono::seconds remaining) {
  if (!countDownText.Get()) {
    if (auto* obj = countDownObj.Get()) obj->SetActive(false);
    timeCountCor_ = {};
    co_return;
  }
  for (;;) {
    if (remaining.count() <= 0) {
      // The callback may hide or destroy this object: take it first.
      std::function<void()> callback = std::move(timeEndCallback_);
      timeEndCallback_ = nullptr;
      timeCountCor_ = {};
      if (auto* obj = countDownObj.Get()) obj->SetActive(false);
      if (callback) callback();
      co_return;
    }
    if (auto* label = countDownText.Get()) label->text = CountText(remaining);
    co_await engine::WaitForSeconds(1.0f);
    remaining -= std::chrono::seconds(1);
  }
}

KORVANE_DEFINE_TYPE(TimeCountDownDisplayer)

}  // namespace Korvane::UI
