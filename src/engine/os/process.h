#pragma once
// Child processes and command-line text, for the roles that start other processes (the
// spawner starting game servers).
//
// A child is started from an executable path and an argument vector, with no shell in
// between: every entry reaches the child's argv as it is, so nothing in a value can add
// arguments or run commands. Argument strings that come as one text are split by
// SplitArguments first.
//
// Threads: one thread usually blocks in Wait while others call Kill, SetPriority or Id; the
// process stays unreaped until Wait has taken its exit status under the object's lock, so a
// kill can never reach a recycled process id.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Splits an argument string on blanks (spaces and tabs). Double quotes group blanks into
// one argument and are removed; before a double quote, 2n backslashes give n backslashes
// and the quote toggles grouping, 2n+1 give n backslashes and a literal quote; other
// backslashes stay as they are. An empty pair of quotes gives an empty argument.
std::vector<std::string> SplitArguments(std::string_view text);

enum class ProcessPriority {
  BelowNormal,
  Normal,
};

class ChildProcess {
 public:
  // Starts `executable` with `arguments` (argv[1] on; argv[0] is the executable path). The
  // child inherits the environment, less the variables named in `withheldVariables`, and
  // the standard streams, and none of the parent's other descriptors. Null, with the reason
  // in `error`, when it cannot start (a missing or non-executable file included).
  static std::shared_ptr<ChildProcess> Start(const std::string& executable, const std::vector<std::string>& arguments,
                                             std::string& error,
                                             const std::vector<std::string_view>& withheldVariables = {});

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The operating system's process id.
  std::int32_t Id() const { return pid_; }

  // Below normal is a nice value of 10, normal 0. Going back up to normal needs the
  // privilege to raise priority (CAP_SYS_NICE or a nice limit that allows it). False when
  // the process has ended or the system refused.
  bool SetPriority(ProcessPriority priority);
  // The nice value; none once the process has ended.
  std::optional<int> Priority() const;

  // Ends the process at once (SIGKILL). False when it had ended already.
  bool Kill();

  // Blocks until the process ends and returns its exit code; a process ended by a signal
  // gives 128 + the signal number. Later calls return the same code at once.
  int Wait();
  bool HasExited() const;
  // Set once Wait has seen the end.
  std::optional<int> ExitCode() const;

 private:
  explicit ChildProcess(std::int32_t pid) : pid_(pid) {}

  const std::int32_t pid_;
  // Held for a whole Wait, so a second waiter gets the first one's result.
  std::mutex waitLock_;
  // Guards reaping against signals sent to the process.
  mutable std::mutex lock_;
  std::optional<int> exitCode_;
};

}  // namespace engine
