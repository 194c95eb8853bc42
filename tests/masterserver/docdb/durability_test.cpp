// An acknowledged write survives the writer being killed: a child process inserts in a
// loop and reports each id once Insert returned; it is killed with SIGKILL mid-burst, and
// every reported id must then be in the database.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;

using DurabilityTest = BackendTest;
DOCDB_ALL_BACKENDS(DurabilityTest);

// Each report is one line "<id> <n>\n", shorter than PIPE_BUF, so it arrives whole or not at all.
[[noreturn]] void WriteUntilKilled(const std::string& connection, const std::filesystem::path& folder, int out) {
  try {
    auto burst = OpenDatabase(connection, folder)->GetCollection("burst");
    burst.CreateUniqueIndex("n");
    for (int n = 0; n < 100000; ++n) {
      const auto id = burst.Insert({{"n", n}, {"Username", "user" + std::to_string(n)}});
      const std::string line = id + " " + std::to_string(n) + "\n";
      if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

TEST_P(DurabilityTest, AcknowledgedInsertsSurviveSigkillOfTheWriter) {
  constexpr std::size_t kBeforeKill = 150;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    WriteUntilKilled(connection_, dir_.Path(), fds[1]);
  }
  close(fds[1]);

  FILE* in = fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  std::vector<std::pair<std::string, int>> acknowledged;
  char id[64];
  int n = 0;
  bool killed = false;
  while (std::fscanf(in, "%63s %d", id, &n) == 2) {
    acknowledged.emplace_back(id, n);
    if (!killed && acknowledged.size() >= kBeforeKill) {
      kill(child, SIGKILL);
      killed = true;
    }
  }
  std::fclose(in);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(killed) << "the writer stopped after " << acknowledged.size() << " inserts, status " << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto burst = Reopen()->GetCollection("burst");
  for (const auto& [documentId, number] : acknowledged) {
    const auto found = burst.FindOne({{"_id", documentId}});
    ASSERT_TRUE(found) << "acknowledged insert " << number << " was lost";
    EXPECT_EQ((*found)["n"], number);
  }
  // The store is whole and writable after the kill.
  EXPECT_THROW(burst.Insert({{"n", 0}}), DuplicateKeyError);
  EXPECT_NO_THROW(burst.Insert({{"n", -1}}));
}

}  // namespace
}  // namespace docdb_test
