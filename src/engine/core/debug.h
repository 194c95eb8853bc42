#pragma once
// The engine log: three severities, callable from any thread. Lines go to every sink; the
// default sink prints them to stderr. Tests collect lines with a LogCapture.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Info, Warning, Error };

// "Info", "Warning" or "Error".
std::string_view ToString(LogSeverity severity);

struct LogLine {
  LogSeverity severity;
  std::string text;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

struct Debug {
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void Write(LogSeverity severity, std::string_view text);

  // Sinks are called under the log's lock, one line at a time, in the order they were added;
  // a sink must not log itself.
  using Sink = std::function<void(LogSeverity, std::string_view)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // The stderr sink is on by default.
  static void SetStderrEnabled(bool enabled);
};

// Collects every line logged (from any thread) while it exists.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  bool Contains(LogSeverity severity, std::string_view text) const;
  // Lines of that severity whose text contains the fragment.
  std::size_t Count(LogSeverity severity, std::string_view fragment = {}) const;
  void Clear();

 private:
  struct Store;
  Store* store_;
  int sink_;
};

}  // namespace engine
