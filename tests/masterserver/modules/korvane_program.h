#pragma once
// Runs the real korvane program (its path comes from the build as KORVANE_BINARY) with its
// output captured, for the tests that start, stop or kill a master process.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace korvane_program {

struct ProgramRun {
  pid_t pid = -1;
  int output = -1;  // stdout and stderr together
  std::string text;

  ~ProgramRun() {
    if (output >= 0) close(output);
    Kill();
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {KORVANE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, KORVANE_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    output = pipeFds[0];
  }
  // Appends what the program wrote so far, without waiting for more.
  void ReadAvailable() {
    char buffer[4096];
    for (;;) {
      pollfd fd{output, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0) return;
      const ssize_t n = read(output, buffer, sizeof buffer);
      if (n <= 0) return;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Reads output until it holds `needle` or the program closes it; bounded in time.
  bool WaitFor(const std::string& needle) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{output, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(output, buffer, sizeof buffer);
      if (n <= 0) return text.find(needle) != std::string::npos;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The exit code; -1 when it did not exit normally.
  int Wait() {
    WaitFor("\x01never");  // drain what is left until the program closes its output
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Asks the program to end (SIGTERM) and waits for it: its exit code, -1 when none runs.
  int Stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    return Wait();
  }
};

}  // namespace korvane_program
