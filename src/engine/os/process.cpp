#include "engine/os/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine {

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;  // an empty "" still makes an argument
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      std::size_t count = 0;
      while (i < text.size() && text[i] == '\\') {
        ++count;
        ++i;
      }
      inArgument = true;
      if (i < text.size() && text[i] == '"') {
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        current.append(count, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
    ++i;
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

namespace {

// The parent's environment less the named variables. The entries point into `environ`, so
// the list is good until the environment next changes: build it right before the start.
std::vector<char*> EnvironmentWithout(const std::vector<std::string_view>& withheld) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(withheld.begin(), withheld.end(), name) == withheld.end()) entries.push_back(*entry);
  }
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::Start(const std::string& executable,
                                                  const std::vector<std::string>& arguments, std::string& error,
                                                  const std::vector<std::string_view>& withheldVariables) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The parent's sockets and files are not the child's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A child starts with default signal handling, whatever the parent ignores or blocks.
  sigset_t empty;
  sigset_t all;
  sigemptyset(&empty);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  std::vector<char*> environment = EnvironmentWithout(withheldVariables);
  const int result = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    error = "Cannot start '" + executable + "': " + std::strerror(result);
    return nullptr;
  }
  return std::shared_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() {
  // A child nobody waited for would stay a zombie: take its status if it has ended.
  std::lock_guard guard(lock_);
  if (!exitCode_) {
    int status = 0;
    waitpid(pid_, &status, WNOHANG);
  }
}

bool ChildProcess::SetPriority(ProcessPriority priority) {
  std::lock_guard guard(lock_);
  if (exitCode_) return false;
  const int nice = priority == ProcessPriority::BelowNormal ? 10 : 0;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), nice) == 0;
}

std::optional<int> ChildProcess::Priority() const {
  std::lock_guard guard(lock_);
  if (exitCode_) return std::nullopt;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(pid_));
  if (nice == -1 && errno != 0) return std::nullopt;
  return nice;
}

bool ChildProcess::Kill() {
  std::lock_guard guard(lock_);
  if (exitCode_) return false;
  // Unreaped, the id still names our child even when it has just ended.
  return kill(pid_, SIGKILL) == 0;
}

int ChildProcess::Wait() {
  std::lock_guard waitGuard(waitLock_);
  {
    std::lock_guard guard(lock_);
    if (exitCode_) return *exitCode_;
  }
  // Wait without reaping, so the id stays ours until the status is taken under the lock.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard guard(lock_);
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped < 0) {
    exitCode_ = -1;  // someone else reaped it: the code is lost
  } else if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitCode_ = 128 + WTERMSIG(status);
  } else {
    exitCode_ = -1;
  }
  return *exitCode_;
}

bool ChildProcess::HasExited() const {
  std::lock_guard guard(lock_);
  if (exitCode_) return true;
  siginfo_t info{};
  info.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

std::optional<int> ChildProcess::ExitCode() const {
  std::lock_guard guard(lock_);
  return exitCode_;
}

}  // namespace engine
