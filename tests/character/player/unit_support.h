#pragma once
// A unit kind for tests: its team, target and visibility rule are plain fields, and it
// counts what the scheduler and the visibility switch hand it.

#include <cstdint>
#include <vector>

#include "character/player/unit.h"
#include "foundation/update_manager.h"

namespace unit_test {

class TestUnit : public Korvane::Unit, public QeOptimization::IUpdateHandler {
  KORVANE_TYPE(TestUnit, Korvane::Unit, "Test.Unit")

 public:
  std::int8_t team = 0;
  Korvane::IUnitTarget* target = nullptr;
  bool shouldBeVisible = true;
  int visibilitySets = 0;
  std::vector<int> updateLods;

  std::int8_t GetTeamID() const override { return team; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  Korvane::IUnitTarget* GetTarget() const override { return target; }
  bool ShouldBeVisible() override { return shouldBeVisible; }
  void SetVisibility(bool value) override {
    ++visibilitySets;
    Unit::SetVisibility(value);
  }
  void HandleUpdate(float, int lod) override { updateLods.push_back(lod); }
  void HandleInterpolation(float, float, float) override {}
};

}  // namespace unit_test
