#pragma once
// The framework's own logging: named loggers with their own level, a process-wide level,
// a forced level that overrides both, and appenders shared by every logger. Messages logged
// before Initialize wait in a bounded pool and are replayed once the appenders are known.
//
// Main thread only: nothing here takes a lock. Worker threads log through
// VTimer::ThreadSafeLog* instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::Networking {

enum class LogLevel : std::uint8_t {
  All = 0,
  Trace = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
  Fatal = 6,
  Global = 7,  // as a logger's level: follow LogManager's global level
  Off = 8,
};

// "All", "Trace", ... as the console appender prints them.
std::string_view LogLevelName(LogLevel level);

class WqLogger;

// An appender: receives every message a logger lets through.
using LogHandler = std::function<void(WqLogger& logger, LogLevel level, std::string_view message)>;

class WqLogger {
 public:
  using HandlerId = std::uint64_t;

  // A logger made directly starts switched off; LogManager::GetLogger gives it the global level.
  explicit WqLogger(std::string name, LogLevel level = LogLevel::Off);
  WqLogger(const WqLogger&) = delete;
  WqLogger& operator=(const WqLogger&) = delete;

  const std::string& Name() const { return name_; }

  LogLevel logLevel;

  // The logger's OnLog event: appenders subscribed to this logger.
  HandlerId AddOnLog(LogHandler handler);
  void RemoveOnLog(HandlerId id);
  bool HasAppenders() const { return !handlers_.empty(); }

  void Trace(std::string_view message) { Log(LogLevel::Trace, message); }
  void Debug(std::string_view message) { Log(LogLevel::Debug, message); }
  void Info(std::string_view message) { Log(LogLevel::Info, message); }
  void Warn(std::string_view message) { Log(LogLevel::Warn, message); }
  void Error(std::string_view message) { Log(LogLevel::Error, message); }

  // Hands the message to every appender when the levels let it through.
  void Log(LogLevel level, std::string_view message);

  // The logger's own view (own level, or the global one when set to Global); ignores forcing.
  bool IsLogging(LogLevel level) const;

 private:
  friend class LogManager;
  void ClearOnLog() { handlers_.clear(); }

  struct Handler {
    HandlerId id;
    std::shared_ptr<const LogHandler> fn;  // shared so a call survives (un)subscription inside it
  };
  std::string name_;
  std::vector<Handler> handlers_;
  HandlerId nextId_ = 1;
};

// Process-wide registry of loggers and appenders.
class LogManager {
 public:
  static constexpr int InitializationPoolSize = 100;

  static WqLogger& GetLogger(std::string_view name) { return GetLogger(name, true); }
  // Creates the logger on first request (at the current global level, with every appender
  // added so far). Before Initialize, a logger fetched with poolUntilInitialized keeps its
  // messages in the pool.
  static WqLogger& GetLogger(std::string_view name, bool poolUntilInitialized);

  static void AddAppender(LogHandler appender);
  // Sets the global level, adds the appenders, then replays the pooled messages in order.
  static void Initialize(const std::vector<LogHandler>& appenders, LogLevel globalLogLevel);

  static LogLevel GlobalLogLevel();
  static void SetGlobalLogLevel(LogLevel level);
  // Off switches forcing off; any other level lets that level and above through every logger.
  static LogLevel ForceLogLevel();
  static void SetForceLogLevel(LogLevel level);
  static bool IsInitialized();

  // Back to the state at process start (not initialized, default levels, no appenders, empty
  // pool). Loggers already handed out stay valid but lose their appenders. For tests.
  static void Reset();
};

// The framework's one shared logger, named "Logs".
class Logs {
 public:
  static WqLogger& Logger();
  static void Debug(std::string_view message) { Logger().Log(LogLevel::Debug, message); }
  static void Warn(std::string_view message) { Logger().Log(LogLevel::Warn, message); }
  static void Error(std::string_view message) { Logger().Log(LogLevel::Error, message); }
  static void Log(LogLevel level, std::string_view message) { Logger().Log(level, message); }
};

}  // namespace Vessik::Networking
