#pragma once
// Test helpers: a clean logging library with one appender that records every line.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masterserver/net/logging.h"

namespace Vessik::Networking::testing {

struct LoggedLine {
  std::string logger;
  LogLevel level;
  std::string message;
  bool operator==(const LoggedLine&) const = default;
};

inline void PrintTo(const LoggedLine& l, std::ostream* os) {
  *os << "{" << l.logger << ", " << LogLevelName(l.level) << ", \"" << l.message << "\"}";
}

// Resets the library, then initializes it with a recording appender.
class FrameworkLogCapture {
 public:
  explicit FrameworkLogCapture(bool initialize = true) {
    LogManager::Reset();
    if (initialize) LogManager::Initialize({Appender()}, LogLevel::All);
  }
  ~FrameworkLogCapture() { LogManager::Reset(); }

  LogHandler Appender() {
    return [this](WqLogger& logger, LogLevel level, std::string_view message) {
      lines.push_back({logger.Name(), level, std::string(message)});
    };
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.message);
    return out;
  }

  std::vector<LoggedLine> lines;
};

}  // namespace Vessik::Networking::testing
