#include "engine/prefs/protected_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/core/application.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace fs = std::filesystem;

namespace {

using engine::Application;
using engine::ProtectedStore;

fs::path Folder() { return fs::path(Application::persistentDataPath()); }

std::string FileText(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(path, text)) << path;
  return text;
}

// What a later run of the client would read from the same folder.
std::optional<std::string> ReadInAnotherWorld(std::string_view key) {
  const std::string folder = Application::persistentDataPath();
  engine::testing::Driver later;
  Application::SetPersistentDataPath(folder);
  return ProtectedStore::GetString(key);
}

class ProtectedStoreTest : public ::testing::Test {
 protected:
  engine::testing::Driver driver_;
};

TEST_F(ProtectedStoreTest, ValuesSurviveARestartAndNeverAppearInTheClear) {
  EXPECT_EQ(ProtectedStore::GetString("AutoPassword"), std::nullopt);
  ProtectedStore::SetString("AutoPassword", "hunter2-secret");
  ProtectedStore::SetString("asia_GuestLoginToken", "");
  EXPECT_EQ(ProtectedStore::GetString("AutoPassword"), "hunter2-secret");
  EXPECT_EQ(ProtectedStore::GetString("asia_GuestLoginToken"), "");  // empty, not absent

  EXPECT_EQ(ReadInAnotherWorld("AutoPassword"), "hunter2-secret");
  EXPECT_EQ(ReadInAnotherWorld("asia_GuestLoginToken"), "");

  // Neither the value nor the key name is readable in any file of the folder.
  for (const auto& entry : fs::directory_iterator(Folder())) {
    std::string text = FileText(entry.path());
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << entry.path();
    EXPECT_EQ(text.find("AutoPassword"), std::string::npos) << entry.path();
  }
  for (const auto& line : driver_.logs()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos);

  ProtectedStore::DeleteKey("AutoPassword");
  EXPECT_FALSE(ProtectedStore::HasKey("AutoPassword"));
  EXPECT_EQ(ReadInAnotherWorld("AutoPassword"), std::nullopt);
  EXPECT_EQ(ReadInAnotherWorld("asia_GuestLoginToken"), "");
}

TEST_F(ProtectedStoreTest, TheKeyFileIsTheOwnersOnly) {
  ProtectedStore::SetString("k", "v");
  struct stat info {};
  ASSERT_EQ(::stat((Folder() / ProtectedStore::kKeyFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A key file that others were allowed to read is narrowed on the next load.
  ::chmod((Folder() / ProtectedStore::kKeyFileName).c_str(), 0644);
  EXPECT_EQ(ReadInAnotherWorld("k"), "v");
  ASSERT_EQ(::stat((Folder() / ProtectedStore::kKeyFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A store file that does not open under the key starts the store empty, with a warning,
// and is replaced by the next write.
TEST_F(ProtectedStoreTest, ADamagedOrForeignFileStartsEmpty) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& folder);
  };
  const Case cases[] = {
      {"one flipped byte",
       [](const fs::path& folder) {
         std::string text = FileText(folder / ProtectedStore::kFileName);
         text[text.size() / 2] ^= 0x01;
         ASSERT_TRUE(engine::WriteFileAtomic(folder / ProtectedStore::kFileName, text));
       }},
      {"truncated",
       [](const fs::path& folder) {
         std::string text = FileText(folder / ProtectedStore::kFileName);
         ASSERT_TRUE(engine::WriteFileAtomic(folder / ProtectedStore::kFileName, text.substr(0, 9)));
       }},
      {"another key",
       [](const fs::path& folder) {
         std::string key = FileText(folder / ProtectedStore::kKeyFileName);
         key[0] ^= 0x55;
         fs::remove(folder / ProtectedStore::kKeyFileName);
         ASSERT_TRUE(engine::WriteFileAtomic(folder / ProtectedStore::kKeyFileName, key));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver run;
    ProtectedStore::SetString("AutoPassword", "p");
    c.damage(Folder());

    const std::string folder = Application::persistentDataPath();
    engine::testing::Driver later;
    Application::SetPersistentDataPath(folder);
    EXPECT_EQ(ProtectedStore::GetString("AutoPassword"), std::nullopt);
    bool warned = false;
    for (const auto& line : later.logs()) warned |= line.text.find("starting empty") != std::string::npos;
    EXPECT_TRUE(warned);

    ProtectedStore::SetString("AutoPassword", "q");
    EXPECT_EQ(ReadInAnotherWorld("AutoPassword"), "q");
  }
}

}  // namespace
