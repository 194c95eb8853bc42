#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "masterserver/docdb/object_id.h"

namespace {

using Vessik::MasterServer::DocDb::IsObjectId;
using Vessik::MasterServer::DocDb::NewObjectId;

std::uint32_t SecondsNow() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST(ObjectIdTest, StartsWithTheCreationSecondInHex) {
  const auto before = SecondsNow();
  const auto id = NewObjectId();
  const auto after = SecondsNow();
  ASSERT_TRUE(IsObjectId(id)) << id;
  const auto stamped = static_cast<std::uint32_t>(std::stoul(id.substr(0, 8), nullptr, 16));
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

TEST(ObjectIdTest, RecognisesOnlyTwentyFourLowerCaseHexDigits) {
  EXPECT_TRUE(IsObjectId("0123456789abcdef01234567"));
  for (const auto* bad : {"", "0123456789abcdef0123456", "0123456789abcdef012345678", "0123456789ABCDEF01234567",
                          "0123456789abcdef0123456g", "0123456789abcdef 1234567"}) {
    EXPECT_FALSE(IsObjectId(bad)) << bad;
  }
}

// A forked child shares its parent's memory image; its ids must still be its own.
TEST(ObjectIdTest, IdsAreUniqueWithinAProcessAndAcrossAFork) {
  constexpr int kCount = 20000;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The parent holds random bytes it has not handed out yet when it forks.
  NewObjectId();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    for (int i = 0; i < kCount; ++i) {
      const auto line = NewObjectId() + "\n";
      if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    }
    _exit(0);
  }
  close(fds[1]);
  std::set<std::string> ids;
  for (int i = 0; i < kCount; ++i) ids.insert(NewObjectId());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCount));

  FILE* in = fdopen(fds[0], "r");
  char line[64];
  int fromChild = 0;
  while (std::fscanf(in, "%63s", line) == 1) {
    ++fromChild;
    EXPECT_TRUE(ids.insert(line).second) << "the child made an id the parent had: " << line;
  }
  std::fclose(in);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(fromChild, kCount);
}

}  // namespace
