#pragma once
// A content tool run as a shell runs it, its output and exit code read back.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// `command` is a shell command line; its stderr is read along with its stdout.
inline ToolRun RunTool(const std::string& command) {
  ToolRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace tooltest
