/*
 * Formats a message and its logger's name into one line and picks the engine log call by level.
 */
#include "masterserver/net/log_appenders.h"

#include <string>

#include "engine/core/debug.h"

namespace Vessik::Networking {

void LogAppenders::ConsoleAppenderWithNames(WqLogger& logger, LogLevel logLevel, std::string_view message) {
  if (logLevel == LogLevel::Global || logLevel == LogLevel::Off) return;
  std::string line = "[";
  line += LogLevelName(logLevel);
  line += " | ";
  line += logger.Name();
  line += "] ";
  line += message;
  switch (logLevel) {
    case LogLevel::Warn: engine::Debug::LogWarning(line); break;
    case LogLevel::Error:
    case LogLevel::Fatal: engine::Debug::LogError(line); break;
    // All, Trace, Debug and Info end here, and so does a value outside the enum, named "Unknown".
    default: engine::Debug::Log(line); break;
  }
}

}  // namespace Vessik::Networking
