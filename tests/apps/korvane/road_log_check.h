#pragma once
// The road tests' check of a process's output: every "[Error]" line and every "[Warning]" line
// fails the road, except those on the allow-list below (each says why it is there).

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace roadlog {

struct Allowed {
  std::string_view severity;  // "[Error]" or "[Warning]"
  std::string_view text;      // a part of the line
};

// Kept short: a line goes here only when the road cannot avoid it and it says nothing wrong.
inline constexpr Allowed kAllowed[] = {
    // Not a warning but a known gap, to go once the shipped content has the introduction scene
    // that a new guest's entry asks for.
    {"[Error]", "LoadScene: no scene named \"Introduction\" is registered"},
};

// The error and warning lines of `output` that are not allowed, one a line.
inline std::string UnexpectedLines(const std::string& output) {
  std::istringstream lines(output);
  std::string line, unexpected;
  while (std::getline(lines, line)) {
    const bool error = line.rfind("[Error]", 0) == 0, warning = line.rfind("[Warning]", 0) == 0;
    if (!error && !warning) continue;
    bool allowed = false;
    for (const Allowed& a : kAllowed)
      if (line.rfind(a.severity, 0) == 0 && line.find(a.text) != std::string::npos) allowed = true;
    if (!allowed) unexpected += line + "\n";
  }
  return unexpected;
}

}  // namespace roadlog
