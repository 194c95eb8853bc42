#pragma once
// What the legacy screens' tests share: pressing a button by its path, and tapping what a path
// names through the driver's scripted touches.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/probe.h"

namespace legacytest {

inline bool Click(const std::string& path) {
  engine::GameObject* object = Korvane::UI::UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// A finger down and up at the centre of what the path names, one frame each; false (with the
// reason as a test failure) when it is hidden or something else lies on top there.
inline bool Tap(engine::testing::Driver& d, const std::string& path) {
  engine::GameObject* object = Korvane::UI::UIProbe::Find(path);
  if (!object || !object->activeInHierarchy()) return false;
  const engine::Vector2 centre = object->GetComponent<engine::RectTransform>()->screenRect().center();
  engine::GameObject* hit = engine::EventSystem::TopMost(centre);
  engine::GameObject* top = hit;
  while (top && top != object) top = top->transform()->parent() ? top->transform()->parent()->gameObject() : nullptr;
  if (!top) {
    ADD_FAILURE() << path << " at (" << centre.x << ", " << centre.y << ") lies under " << (hit ? hit->name() : "nothing");
    return false;
  }
  d.input().TouchDown(1, centre);
  d.Step();
  d.input().TouchUp(1);
  d.Step();
  return true;
}

}  // namespace legacytest
