#pragma once

#include <string_view>

#include "masterserver/net/logging.h"

namespace Vessik::Networking {

struct LogAppenders {
  // Writes "[Level | Logger] message" to the engine log: information for All to Info, a
  // warning for Warn, an error for Error and Fatal; nothing for Global and Off.
  static void ConsoleAppenderWithNames(WqLogger& logger, LogLevel logLevel, std::string_view message);
};

}  // namespace Vessik::Networking
