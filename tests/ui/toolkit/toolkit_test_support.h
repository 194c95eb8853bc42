#pragma once
// What the toolkit's tests share: a driver with the dialogs template of data/ui loaded.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/debug.h"
#include "engine/input/input.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "ui/toolkit/probe.h"

namespace toolkittest {

// The text of a file of data/, empty when it does not read.
inline std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Instantiates a template of data/ into the active scene; false when it does not read.
inline bool LoadTemplate(const std::string& relative) {
  const std::string text = ReadData(relative);
  if (text.empty()) return false;
  engine::SceneDocument document;
  if (!document.Parse(text, relative)) return false;
  document.Instantiate();
  return true;
}

inline bool HasLog(const engine::testing::Driver& d, const std::string& text) {
  for (const auto& line : d.logs())
    if (line.text == text) return true;
  return false;
}

}  // namespace toolkittest
