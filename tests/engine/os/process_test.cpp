/*
 * Checks how a command line is split into arguments and how a child process is started, awaited,
 * killed and given a priority. The splitting test is a plain table of inputs and results. The
 * others start the helper program named by OS_TEST_CHILD, whose first argument picks what it does,
 * and judge it by its exit code or by a file it writes. Tests that leave the helper waiting kill
 * it and wait for it themselves.
 */
#include "engine/os/process.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> expected;
};

TEST(SplitArgumentsTest, FollowsTheQuotingAndBackslashRules) {
  // Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
  // quote literal. So three give \" and open no group, and the next space still splits. Empty
  // quotes yield an empty argument where blanks yield none, and shell syntax is plain text.
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   \t ", {}},
      {"a b  c", {"a", "b", "c"}},
      {" -gameModeIndex 1 -mapIndex 0 ", {"-gameModeIndex", "1", "-mapIndex", "0"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix mid\"post", {"prefix midpost"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {R"(a\\b)", {R"(a\\b)"}},               // no quote follows: backslashes stay
      {R"(a\"b)", {R"(a"b)"}},                // 1 backslash: literal quote
      {R"(a\\"b c")", {R"(a\b c)"}},          // 2: one backslash, quote groups
      {R"(a\\\"b c)", {R"(a\"b)", "c"}},      // 3: one backslash and a literal quote
      {R"("a\\\\" b)", {R"(a\\)", "b"}},      // 4 inside quotes: two, quote closes
      {"\"unterminated group", {"unterminated group"}},
      {"$(rm -rf /) ; echo", {"$(rm", "-rf", "/)", ";", "echo"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(engine::SplitArguments(c.text), c.expected) << "text: " << c.text;
  }
}

class ChildProcessTest : public ::testing::Test {
 protected:
  static std::string Child() { return OS_TEST_CHILD; }

  // Only names a path and books it for removal; the file need not exist by TearDown. The pid keeps
  // test processes running side by side apart.
  std::filesystem::path TempFile(const std::string& name) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("os_test_" + std::to_string(getpid()) + "_" + name);
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& path : files_) std::filesystem::remove(path);
  }

  static std::vector<std::string> ReadNulSeparated(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> parts;
    std::string current;
    for (char c : bytes) {
      // A NUL ends an entry, even an empty one: "12\0a\0\0" gives "12", "a" and "". Bytes after
      // the last NUL are dropped.
      if (c == '\0') {
        parts.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    return parts;
  }

  std::vector<std::filesystem::path> files_;
};

TEST_F(ChildProcessTest, ChildReceivesEveryArgumentUnchangedAndReportsItsPidAndExitCode) {
  const auto out = TempFile("argv");
  // Values that would change if they passed through a shell or were joined and split again.
  const std::vector<std::string> values = {"two words", "", "\"quoted\"", "$(touch /tmp/x); echo", "-flag", "a\\b"};
  std::vector<std::string> arguments = {"argv", out.string()};
  arguments.insert(arguments.end(), values.begin(), values.end());

  std::string error;
  auto child = engine::ChildProcess::Start(Child(), arguments, error);
  ASSERT_NE(child, nullptr) << error;
  EXPECT_GT(child->Id(), 0);
  // Waiting comes before reading, as the helper has closed its file by the time it exits with 0.
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_TRUE(child->HasExited());

  std::vector<std::string> written = ReadNulSeparated(out);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), std::to_string(child->Id()));
  written.erase(written.begin());
  EXPECT_EQ(written, values);
}

TEST_F(ChildProcessTest, WaitReturnsTheExitCodeEveryTime) {
  std::string error;
  auto child = engine::ChildProcess::Start(Child(), {"exit", "7"}, error);
  ASSERT_NE(child, nullptr) << error;
  EXPECT_EQ(child->Wait(), 7);
  // The system hands out an exit status once, so a second Wait has to answer from a stored code.
  EXPECT_EQ(child->Wait(), 7);
  EXPECT_EQ(child->ExitCode(), 7);
  EXPECT_FALSE(child->Kill());
  EXPECT_FALSE(child->SetPriority(engine::ProcessPriority::Normal));
}

TEST_F(ChildProcessTest, MissingOrNonExecutableFileDoesNotStart) {
  const auto notExecutable = TempFile("plain");
  // A file created this way has no execute permission, so it exists but cannot be started.
  std::ofstream(notExecutable) << "data";
  for (const std::string& path : {std::string("/nonexistent/korvane-child"), notExecutable.string()}) {
    std::string error;
    EXPECT_EQ(engine::ChildProcess::Start(path, {}, error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST_F(ChildProcessTest, KillEndsARunningChild) {
  std::string error;
  auto child = engine::ChildProcess::Start(Child(), {"stay"}, error);
  ASSERT_NE(child, nullptr) << error;
  EXPECT_FALSE(child->HasExited());
  EXPECT_TRUE(child->Kill());
  // Death by a signal is reported as 128 plus its number; SIGKILL is 9, giving 137.
  EXPECT_EQ(child->Wait(), 128 + 9);
  EXPECT_TRUE(child->HasExited());
  EXPECT_FALSE(child->Kill());
}

TEST_F(ChildProcessTest, PriorityGoesBelowNormalAndBack) {
  std::string error;
  auto child = engine::ChildProcess::Start(Child(), {"stay"}, error);
  ASSERT_NE(child, nullptr) << error;
  EXPECT_EQ(child->Priority(), 0);
  EXPECT_TRUE(child->SetPriority(engine::ProcessPriority::BelowNormal));
  // These are nice values, where a higher number means a lower priority.
  EXPECT_EQ(child->Priority(), 10);
  // Raising it again takes the privilege to do so.
  if (geteuid() == 0) {
    EXPECT_TRUE(child->SetPriority(engine::ProcessPriority::Normal));
    EXPECT_EQ(child->Priority(), 0);
  }
  child->Kill();
  child->Wait();
  // No value, rather than 0, which is a real priority.
  EXPECT_EQ(child->Priority(), std::nullopt);
}

}  // namespace
