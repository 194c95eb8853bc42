#pragma once
// What the HUD's tests share: the HUD templates of data/ui loaded into the current world,
// components found by object path, and log lookups.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/hud/install.h"

namespace hudtest {

using toolkittest::ReadData;

// Instantiates a template of data/ into the active scene, the HUD's types known; false when
// it does not read.
inline bool LoadTemplate(const std::string& relative) {
  Korvane::ui::hud::RegisterTypes();
  return toolkittest::LoadTemplate(relative);
}

// The component T of the object at a path ("Root/Child"), or null.
template <class T>
T* At(std::string_view path) {
  engine::GameObject* go = Korvane::UI::UIProbe::Find(path);
  return go ? go->GetComponent<T>() : nullptr;
}

inline int CountLogs(const std::vector<engine::LogLine>& lines, const std::string& part) {
  int n = 0;
  for (const auto& line : lines)
    if (line.text.find(part) != std::string::npos) ++n;
  return n;
}

// A touch rig with the HUD's control names, active in the current world.
inline std::unique_ptr<engine::TouchRig> MakeRig() {
  auto rig = std::make_unique<engine::TouchRig>();
  for (const char* name : {"WalkJoystick", "ShootingZone", "Fire", "Aim", "Reload", "Grenade"}) {
    engine::TouchControl c;
    c.name = name;
    rig->Add(c);
  }
  engine::TouchRig::SetActive(rig.get());
  return rig;
}

}  // namespace hudtest
