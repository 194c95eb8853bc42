/*
 * Creates loggers by name, filters their messages by level and passes them to handlers. One
 * process-wide LogState owns the loggers and holds the appenders, which are attached to existing
 * and later loggers alike. Until Initialize runs, a logger fetched with pooling on also feeds a
 * bounded pool; Initialize attaches the appenders, ends the pooling and logs the pooled messages
 * again.
 */
#include "masterserver/net/logging.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace Vessik::Networking {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::All: return "All";
    case LogLevel::Trace: return "Trace";
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Warn: return "Warn";
    case LogLevel::Error: return "Error";
    case LogLevel::Fatal: return "Fatal";
    case LogLevel::Global: return "Global";
    case LogLevel::Off: return "Off";
  }
  return "Unknown";
}

namespace {

struct PooledLog {
  std::chrono::system_clock::time_point Date;
  LogLevel logLevel;
  // Not owned: it points into the loggers map, whose entries stay in place even through Reset.
  WqLogger* logger;
  std::string Message;
};

struct LogState {
  std::vector<std::shared_ptr<const LogHandler>> appenders;
  std::map<std::string, std::unique_ptr<WqLogger>, std::less<>> loggers;
  // Loggers currently feeding the pool, with the id of their pool subscription.
  std::vector<std::pair<WqLogger*, WqLogger::HandlerId>> pooled;
  std::deque<PooledLog> pooledLogs;
  LogLevel globalLogLevel = LogLevel::All;
  LogLevel forceLogLevel = LogLevel::Off;
  bool isInitialized = false;
};

LogState& State() {
  // Built on first use, so a logger can be fetched while other static objects are still being
  // constructed.
  static LogState state;
  return state;
}

void PoolHandler(WqLogger& logger, LogLevel level, std::string_view message) {
  auto& pool = State().pooledLogs;
  // Keeps the most recent messages: the oldest one makes room.
  if (pool.size() >= static_cast<std::size_t>(LogManager::InitializationPoolSize)) pool.pop_front();
  // The text is copied because the view need not outlive the call, while the entry waits for
  // Initialize.
  pool.push_back({std::chrono::system_clock::now(), level, &logger, std::string(message)});
}

bool AtOrAbove(LogLevel level, LogLevel threshold) {
  return static_cast<std::uint8_t>(level) >= static_cast<std::uint8_t>(threshold);
}

}  // namespace

WqLogger::WqLogger(std::string name, LogLevel level) : logLevel(level), name_(std::move(name)) {}

WqLogger::HandlerId WqLogger::AddOnLog(LogHandler handler) {
  HandlerId id = nextId_++;
  handlers_.push_back({id, std::make_shared<const LogHandler>(std::move(handler))});
  return id;
}

void WqLogger::RemoveOnLog(HandlerId id) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->id == id) {
      handlers_.erase(it);
      return;
    }
  }
}

bool WqLogger::IsLogging(LogLevel level) const {
  if (AtOrAbove(level, logLevel)) return true;
  // A logger set to Global follows the current global level, so a later change of that level
  // reaches it.
  return logLevel == LogLevel::Global && AtOrAbove(level, State().globalLogLevel);
}

void WqLogger::Log(LogLevel level, std::string_view message) {
  if (handlers_.empty()) return;
  LogLevel forced = State().forceLogLevel;
  // The forced level can only let more through: a message below the logger's own threshold passes
  // if it reaches the forced one. Off disables this.
  bool pass = (forced != LogLevel::Off && AtOrAbove(level, forced)) || IsLogging(level);
  if (!pass) return;
  // Index loop: an appender may subscribe or unsubscribe others while it runs.
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    // The copied pointer keeps the handler alive while it runs, even if it unsubscribes itself or
    // the list reallocates.
    std::shared_ptr<const LogHandler> fn = handlers_[i].fn;
    (*fn)(*this, level, message);
  }
}

WqLogger& LogManager::GetLogger(std::string_view name, bool poolUntilInitialized) {
  LogState& s = State();
  auto it = s.loggers.find(name);
  if (it == s.loggers.end()) {
    // The logger copies the global level of this moment as its own threshold.
    auto logger = std::make_unique<WqLogger>(std::string(name), s.globalLogLevel);
    for (const auto& appender : s.appenders) logger->AddOnLog(*appender);
    it = s.loggers.emplace(std::string(name), std::move(logger)).first;
  }
  WqLogger& logger = *it->second;
  if (!s.isInitialized && poolUntilInitialized) {
    bool already = false;
    // A logger fetched twice before initialization must subscribe only once, or each message would
    // enter the pool twice.
    for (const auto& [pooledLogger, id] : s.pooled) already = already || pooledLogger == &logger;
    if (!already) s.pooled.emplace_back(&logger, logger.AddOnLog(PoolHandler));
  }
  return logger;
}

void LogManager::AddAppender(LogHandler appender) {
  LogState& s = State();
  auto shared = std::make_shared<const LogHandler>(std::move(appender));
  s.appenders.push_back(shared);
  for (auto& [name, logger] : s.loggers) logger->AddOnLog(*shared);
}

void LogManager::Initialize(const std::vector<LogHandler>& appenders, LogLevel globalLogLevel) {
  LogState& s = State();
  s.globalLogLevel = globalLogLevel;
  for (const auto& appender : appenders) AddAppender(appender);
  s.isInitialized = true;
  // Pool subscriptions end before the replay, otherwise the replayed messages would go straight
  // back into the pool. The appenders are attached earlier for a similar reason: Log drops a
  // message when the logger has no handlers.
  for (auto& [logger, id] : s.pooled) logger->RemoveOnLog(id);
  s.pooled.clear();
  std::deque<PooledLog> replay;
  replay.swap(s.pooledLogs);
  // Replayed messages pass the level filter again, under the levels in force now.
  for (const PooledLog& entry : replay) entry.logger->Log(entry.logLevel, entry.Message);
}

LogLevel LogManager::GlobalLogLevel() { return State().globalLogLevel; }
void LogManager::SetGlobalLogLevel(LogLevel level) { State().globalLogLevel = level; }
LogLevel LogManager::ForceLogLevel() { return State().forceLogLevel; }
void LogManager::SetForceLogLevel(LogLevel level) { State().forceLogLevel = level; }
bool LogManager::IsInitialized() { return State().isInitialized; }

void LogManager::Reset() {
  LogState& s = State();
  // Loggers lose their handlers but are not destroyed, so references handed out earlier, such as
  // the one Logs::Logger keeps, stay valid. Their own levels are left as they are.
  for (auto& [name, logger] : s.loggers) logger->ClearOnLog();
  s.appenders.clear();
  s.pooled.clear();
  s.pooledLogs.clear();
  s.globalLogLevel = LogLevel::All;
  s.forceLogLevel = LogLevel::Off;
  s.isInitialized = false;
}

WqLogger& Logs::Logger() {
  static WqLogger& logger = LogManager::GetLogger("Logs");
  return logger;
}

}  // namespace Vessik::Networking
