/*
 * Sends each log line to stderr, if enabled, and then to the registered sinks, all under one mutex
 * that also guards adding and removing them. LogCapture is itself a client of this: its sink
 * appends lines to a heap-allocated Store with a mutex of its own. While a line is captured, the
 * log's mutex is taken first and the store's second.
 */
#include "engine/core/debug.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Debug::Sink>> sinks;
  // Ids count up and are not reused after removal, so a stale id cannot remove a newer sink.
  int nextId = 1;
  bool stderrEnabled = true;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: threads may log during exit
  return *state;
}

}  // namespace

std::string_view ToString(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Info: return "Info";
    case LogSeverity::Warning: return "Warning";
    case LogSeverity::Error: return "Error";
  }
  return "Info";
}

void Debug::Log(std::string_view text) { Write(LogSeverity::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogSeverity::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogSeverity::Error, text); }

void Debug::Write(LogSeverity severity, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.stderrEnabled) {
    const std::string_view tag = ToString(severity);
    // A string_view need not end in a null byte, so the precision arguments bound what is read.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(text.size()), text.data());
  }
  for (auto& [id, sink] : s.sinks) sink(severity, text);
}

int Debug::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Debug::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // An unknown id removes nothing. Write holds the same mutex while it calls sinks, so once this
  // returns the removed sink is no longer running.
  std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Debug::SetStderrEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrEnabled = enabled;
}

struct LogCapture::Store {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

LogCapture::LogCapture() : store_(new Store()) {
  Store* store = store_;
  sink_ = Debug::AddSink([store](LogSeverity severity, std::string_view text) {
    std::lock_guard lock(store->mutex);
    store->lines.push_back({severity, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  // Must come before the delete: it waits out a Write in progress, after which no sink can reach
  // the store.
  Debug::RemoveSink(sink_);
  delete store_;
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(store_->mutex);
  return store_->lines;
}

bool LogCapture::Contains(LogSeverity severity, std::string_view text) const {
  std::lock_guard lock(store_->mutex);
  for (const LogLine& line : store_->lines)
    if (line.severity == severity && line.text == text) return true;
  return false;
}

// An empty fragment is found in every string, so it counts all lines of that severity.
std::size_t LogCapture::Count(LogSeverity severity, std::string_view fragment) const {
  std::lock_guard lock(store_->mutex);
  std::size_t n = 0;
  for (const LogLine& line : store_->lines)
    if (line.severity == severity && line.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(store_->mutex);
  store_->lines.clear();
}

}  // namespace engine
