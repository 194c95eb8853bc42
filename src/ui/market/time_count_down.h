#pragma once
// TimeCountDownDisplayer: a label that counts a time span down a second of game time at a
// time: hours and minutes ("05:07") below a day, else the whole days and the days-left text.
// At zero it calls its callback once and hides its object. Starting it again replaces the
// running countdown and its callback; disabling the text or hiding the component drops both.
// Main thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

class TimeCountDownDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TimeCountDownDisplayer, engine::Behaviour, "Korvane.UI.TimeCountDownDisplayer")

 public:
  engine::Ref<engine::GameObject> countDownObj;
  engine::Ref<engine::Text> countDownText;

  void EnableTimeCountText(std::chrono::seconds remaining, std::function<void()> callback);
  void DisableTimeCountText();

  // What the label reads with `remaining` left.
  static std::string CountText(std::chrono::seconds remaining);

  static void DeclareFields(engine::Fields<TimeCountDownDisplayer>& f) {
    f.Field("countDownObj", &TimeCountDownDisplayer::countDownObj)
        .Field("countDownText", &TimeCountDownDisplayer::countDownText);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void StartPending();
  engine::Routine CountDown(std::chrono::seconds remaining);

  std::function<void()> timeEndCallback_;
  engine::RoutineHandle timeCountCor_;
  std::optional<std::chrono::seconds> pending_;  // set up while off, not yet counting
};

}  // namespace Korvane::UI
