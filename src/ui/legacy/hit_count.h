#pragma once
// A stand-alone harness of a stacked score feed. Each score shows as a box at the top of the
// column that pops from scale 1 to 1.3; every feed step pushes the shown boxes down (a box
// with n newer ones above it sits at -(height x 0.5 x (n + 1))) and shrinks them back to 1.
// A box fades out once per showing, over `disapperTime` seconds of game time from its first
// feed step, then hides and is reused by the next score. The controller feeds "nam36e" and a
// score 0..50 on each press of the primary pointer button. Boxes are never destroyed.
// A `disapperTime` that is not above 0 is logged once and makes boxes vanish in one frame.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"

namespace Korvane {

struct HitCountBoxData {
  engine::Ref<engine::Text> name;
  engine::Ref<engine::Text> score;
  int32_t boxIndex = 0;
};

class HitCountBoxComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HitCountBoxComponent, engine::Behaviour, "Korvane.HitCountBoxComponent")

 public:
  HitCountBoxData data;
  bool isFirst = false;
  float disapperTime = 0;

  void Setup(const std::string& name, int32_t score);
  void UpdataData(const std::string& name, int32_t score);
  void _Start(float disapperTime);
  void _Movement(float toPosY);
  void setAlpha(float a);
  float alpha() const;
  const HitCountBoxData& GetData() const { return data; }
  void AddBoxIndex() { ++data.boxIndex; }

 private:
  engine::Routine _Scale(float from, float to);
  engine::Routine Movement(float from, float to);
  engine::Routine Disappear();
};

class HitCount_Controller : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HitCount_Controller, engine::Behaviour, "Korvane.HitCount_Controller")

 public:
  static constexpr const char* kName = "nam36e";

  engine::Ref<engine::GameObject> scoreBox;
  engine::Ref<engine::GameObject> content;
  float disapperTime = 1;
  std::vector<engine::Ref<HitCountBoxComponent>> scoreBoxList;
  std::vector<float> scoreBoxIndexList;

  void ShowScoreFeed(const std::string& s, int32_t score);

  static void DeclareFields(engine::Fields<HitCount_Controller>& f) {
    f.Field("scoreBox", &HitCount_Controller::scoreBox)
        .Field("content", &HitCount_Controller::content)
        .Field("disapperTime", &HitCount_Controller::disapperTime);
  }

 protected:
  void Start() override;
  void Update() override;

 private:
  float TemplateHeight() const;
};

}  // namespace Korvane
