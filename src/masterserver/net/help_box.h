#pragma once
// A note that framework components carry for whoever edits their settings; it does
// nothing while the program runs.

#include <string>
#include <utility>

namespace Vessik::Networking {

enum class HelpBoxType { None = 0, Info = 1, Warning = 2, Error = 3 };

class HelpBox {
 public:
  HelpBox() = default;
  HelpBox(std::string text, HelpBoxType type) : Text(std::move(text)), Type(type) {}
  HelpBox(std::string text, float height, HelpBoxType type) : Text(std::move(text)), Height(height), Type(type) {}

  std::string Text;
  float Height = 40;
  HelpBoxType Type = HelpBoxType::Info;
};

}  // namespace Vessik::Networking
