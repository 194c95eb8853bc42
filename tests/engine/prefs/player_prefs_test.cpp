/*
 * Checks PlayerPrefs both in memory and in prefs.json on disk. Each test runs inside a Driver,
 * which supplies the world, the data folder and the captured log; the facade works on the store of
 * the current world, and that store loads its file once, on first use. So a test that prepares a
 * file has to write it before its first PlayerPrefs call. OnDisk parses the file into a separate
 * store, which shows what has really been written. The last test starts this binary again to read
 * the values back in a new process.
 */
#include "engine/prefs/player_prefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/prefs/files.h"
#include "engine/prefs/prefs_store.h"
#include "engine/testing/driver.h"

// POSIX leaves it to the program to declare this. RunChildProcess copies the child's environment
// from it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using engine::Application;
using engine::LogSeverity;
using engine::PlayerPrefs;
using engine::PrefsStore;

// Worked out anew on each call, because the folder changes with the current world and with
// SetPersistentDataPath.
fs::path PrefsFile() { return fs::path(Application::persistentDataPath()) / "prefs.json"; }

std::string ReadText(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(path, text)) << path;
  return text;
}

// What a later process would load from the file right now.
PrefsStore OnDisk() {
  // A store of its own, so the answer comes from the file and cannot be filled in from the
  // facade's memory.
  PrefsStore store;
  std::string error;
  EXPECT_TRUE(store.FromJson(ReadText(PrefsFile()), &error)) << error;
  return store;
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // Begins each test with no prefs.json and an empty log capture.
  engine::testing::Driver driver_;
};

// One expected state of a key, checked through the facade and in the file.
struct Expect {
  const char* key;
  bool has;
  int asInt;           // GetInt(key, -1)
  float asFloat;       // GetFloat(key, -1.5f)
  std::string asText;  // GetString(key, "none")
};

// The fallbacks -1, -1.5 and "none" are values no step stores, so getting one back means the key
// is missing or holds another type. An int 3, for example, reads as 3, -1.5 and "none".
void CheckKeys(const std::vector<Expect>& expected) {
  PrefsStore disk = OnDisk();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.key);
    EXPECT_EQ(PlayerPrefs::HasKey(e.key), e.has);
    EXPECT_EQ(PlayerPrefs::GetInt(e.key, -1), e.asInt);
    EXPECT_EQ(PlayerPrefs::GetFloat(e.key, -1.5f), e.asFloat);
    EXPECT_EQ(PlayerPrefs::GetString(e.key, "none"), e.asText);
    // Written through: the file already says the same.
    EXPECT_EQ(disk.HasKey(e.key), e.has);
    EXPECT_EQ(disk.GetInt(e.key, -1), e.asInt);
    EXPECT_EQ(disk.GetFloat(e.key, -1.5f), e.asFloat);
    EXPECT_EQ(disk.GetString(e.key, "none"), e.asText);
  }
}

TEST_F(PlayerPrefsTest, EveryChangeIsReadBackAndWrittenThrough) {
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<Expect> expected;
  };
  // The steps build on each other in one world, so their order matters: after "delete one key",
  // Resoultion is still expected from three changes before. Keys must match exactly, so
  // loginmethod and Resolution stay absent.
  const std::vector<Step> steps = {
      {"set an int", [] { PlayerPrefs::SetInt("LoginMethod", 3); },
       {{"LoginMethod", true, 3, -1.5f, "none"}, {"loginmethod", false, -1, -1.5f, "none"}}},
      {"set a float", [] { PlayerPrefs::SetFloat("MusicVolume", 0.3f); },
       {{"MusicVolume", true, -1, 0.3f, "none"}, {"LoginMethod", true, 3, -1.5f, "none"}}},
      {"set a string", [] { PlayerPrefs::SetString("Resoultion", "1280x720"); },
       {{"Resoultion", true, -1, -1.5f, "1280x720"}, {"Resolution", false, -1, -1.5f, "none"}}},
      {"an empty string is a value", [] { PlayerPrefs::SetString("AutoLoginID", ""); },
       {{"AutoLoginID", true, -1, -1.5f, ""}}},
      {"another type replaces the old one", [] { PlayerPrefs::SetFloat("LoginMethod", 2.0f); },
       {{"LoginMethod", true, -1, 2.0f, "none"}}},
      {"delete one key", [] { PlayerPrefs::DeleteKey("MusicVolume"); },
       {{"MusicVolume", false, -1, -1.5f, "none"}, {"Resoultion", true, -1, -1.5f, "1280x720"}}},
      {"delete a missing key", [] { PlayerPrefs::DeleteKey("NeverSet"); },
       {{"NeverSet", false, -1, -1.5f, "none"}, {"LoginMethod", true, -1, 2.0f, "none"}}},
      {"delete all", [] { PlayerPrefs::DeleteAll(); },
       {{"LoginMethod", false, -1, -1.5f, "none"}, {"Resoultion", false, -1, -1.5f, "none"}}},
      {"set after delete all", [] { PlayerPrefs::SetInt("FirstInstall", 1); },
       {{"FirstInstall", true, 1, -1.5f, "none"}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    CheckKeys(step.expected);
  }
  // Starting without a file and deleting a key that was never set are both normal, and neither may
  // log anything.
  EXPECT_EQ(driver_.capture().Count(LogSeverity::Warning) + driver_.capture().Count(LogSeverity::Error),
            0u);
}

TEST_F(PlayerPrefsTest, NothingIsWrittenUntilTheFirstChangeAndSaveWritesTheStore) {
  EXPECT_EQ(PlayerPrefs::GetInt("FirstInstall", 7), 7);
  EXPECT_FALSE(PlayerPrefs::HasKey("FirstInstall"));
  EXPECT_FALSE(fs::exists(PrefsFile()));

  // Saving a store with nothing in it still creates the file, holding a valid empty table.
  PlayerPrefs::Save();
  EXPECT_EQ(OnDisk().size(), 0u);

  // Save writes the whole store again, even over a file changed behind its back.
  PlayerPrefs::SetInt("FirstInstall", 1);
  // Goes past the facade, so the store in memory still has FirstInstall = 1, and Save has to put
  // it back.
  ASSERT_TRUE(engine::WriteFileAtomic(PrefsFile(), "{}"));
  PlayerPrefs::Save();
  EXPECT_EQ(OnDisk().GetInt("FirstInstall", -1), 1);
}

TEST_F(PlayerPrefsTest, TheFileIsReadOnFirstUseByEachWorld) {
  ASSERT_TRUE(engine::WriteFileAtomic(
      PrefsFile(), R"({"Sensitivity": 5.5, "Framerate": 60, "PreferredServerName": "asia"})"));
  EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity"), 5.5f);
  EXPECT_EQ(PlayerPrefs::GetInt("Framerate"), 60);
  EXPECT_EQ(PlayerPrefs::GetString("PreferredServerName"), "asia");
  // Written to the file at once, with no Save, which is how the second world can load 30 below.
  PlayerPrefs::SetInt("Framerate", 30);

  // Another world pointed at the same folder loads what the first one wrote; until then
  // the first world keeps its own copy in memory.
  const std::string folder = Application::persistentDataPath();
  {
    // While this Driver lives, PlayerPrefs speaks to its world. When the block ends, the first
    // world and its store are current again.
    engine::testing::Driver second;
    // Has to come before the first read, since the second world's store is loaded only once.
    Application::SetPersistentDataPath(folder);
    EXPECT_EQ(PlayerPrefs::GetInt("Framerate"), 30);
    EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity"), 5.5f);
  }
  EXPECT_EQ(PlayerPrefs::GetInt("Framerate"), 30);
}

TEST_F(PlayerPrefsTest, ACorruptFileStartsEmptyAndStaysUntilTheNextWrite) {
  // Among these, "[1, 2, 3]" is valid JSON but not an object, and the NUL bytes need an explicit
  // length to be kept at all.
  const std::vector<std::string> corrupt = {
      "", "{\"MusicVolume\": 0.", "[1, 2, 3]", std::string("\0\0\0", 3), "\xff\xfe{}",
  };
  for (const auto& text : corrupt) {
    SCOPED_TRACE(::testing::PrintToString(text));
    engine::testing::Driver world;  // a fresh store that has not read the file yet
    ASSERT_TRUE(engine::WriteFileAtomic(PrefsFile(), text));

    EXPECT_EQ(PlayerPrefs::GetFloat("MusicVolume", 0.5f), 0.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey("MusicVolume"));
    // The two reads above give one warning, not two: the failed load is not tried again on the
    // second.
    EXPECT_EQ(world.capture().Count(LogSeverity::Warning, "prefs.json"), 1u);
    EXPECT_EQ(ReadText(PrefsFile()), text);  // reads never touch the file

    // This first change writes the whole table over the bad text, so the file then parses and
    // holds this key alone.
    PlayerPrefs::SetFloat("MusicVolume", 0.75f);
    PrefsStore disk = OnDisk();
    EXPECT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk.GetFloat("MusicVolume"), 0.75f);
    EXPECT_EQ(world.capture().Count(LogSeverity::Error), 0u);
  }
}

TEST_F(PlayerPrefsTest, EntriesOfUnknownFormAreDroppedWithAWarning) {
  // One usable entry beside one of no known form: the load keeps the first and does not reject the
  // file as a whole.
  ASSERT_TRUE(engine::WriteFileAtomic(PrefsFile(), R"({"FirstInstall": 1, "Odd": [true]})"));
  EXPECT_EQ(PlayerPrefs::GetInt("FirstInstall"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("Odd"));
  EXPECT_EQ(driver_.capture().Count(LogSeverity::Warning, "ignored 1 key"), 1u);
}

TEST_F(PlayerPrefsTest, AnUnwritableFileLogsAndKeepsTheValuesInMemory) {
  // A folder where the file should be: unreadable and unreplaceable, even for root.
  fs::create_directories(PrefsFile());

  // The first read makes the load fail. That costs one warning, and the caller still gets its own
  // default.
  EXPECT_EQ(PlayerPrefs::GetInt("Shadow", 2), 2);
  EXPECT_EQ(driver_.capture().Count(LogSeverity::Warning, "prefs.json"), 1u);

  // The write-through fails and logs one error, yet the new value stays readable for as long as
  // this world lives.
  PlayerPrefs::SetInt("Shadow", 1);
  EXPECT_EQ(driver_.capture().Count(LogSeverity::Error, "prefs.json"), 1u);
  EXPECT_EQ(PlayerPrefs::GetInt("Shadow", 2), 1);
  EXPECT_TRUE(fs::is_directory(PrefsFile()));
}

// ---- a real restart: the values are written by this process and read back by a new
// process running this same test with the folder named in the environment.

constexpr const char* kRestartFolderVariable = "KORVANE_PREFS_RESTART_FOLDER";

// Both processes build the same list; the first runs only the writes and the second only the
// checks. Each entry has its own key, so all can be written before any is checked.
struct Saved {
  std::function<void()> write;
  std::function<void()> check;
};

std::vector<Saved> RestartCases() {
  const float awkward = std::bit_cast<float>(std::uint32_t{0x3e99999a});  // about 0.3
  return {
      {[] { PlayerPrefs::SetInt("LoginMethod", 5); },
       [] { EXPECT_EQ(PlayerPrefs::GetInt("LoginMethod", -1), 5); }},
      {[] { PlayerPrefs::SetInt("Lowest", std::numeric_limits<int>::min()); },
       [] { EXPECT_EQ(PlayerPrefs::GetInt("Lowest"), std::numeric_limits<int>::min()); }},
      {[awkward] { PlayerPrefs::SetFloat("MusicVolume", awkward); },
       [awkward] {
         // Compares bits, so the text form has to bring back this very float and not merely a near
         // one.
         EXPECT_EQ(std::bit_cast<std::uint32_t>(PlayerPrefs::GetFloat("MusicVolume")),
                   std::bit_cast<std::uint32_t>(awkward));
         EXPECT_EQ(PlayerPrefs::GetInt("MusicVolume", -1), -1);
       }},
      {[] { PlayerPrefs::SetFloat("Sensitivity", 5.0f); },
       [] {
         EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity", -1.0f), 5.0f);
         // Written as a plain 5, the value would come back as an int; the fallback shows that it
         // is still a float.
         EXPECT_EQ(PlayerPrefs::GetInt("Sensitivity", -1), -1);
       }},
      {[] { PlayerPrefs::SetString("Resoultion", "1920x1080"); },
       [] { EXPECT_EQ(PlayerPrefs::GetString("Resoultion"), "1920x1080"); }},
      {[] { PlayerPrefs::SetString("TouchInputHUDConfig", "{\"a\":[1,2]}\n\"q\""); },
       [] { EXPECT_EQ(PlayerPrefs::GetString("TouchInputHUDConfig"), "{\"a\":[1,2]}\n\"q\""); }},
      {[] {
         // The value does reach the file before the delete, so the check shows that the removal is
         // written too.
         PlayerPrefs::SetString("AutoLoginID", "gone");
         PlayerPrefs::DeleteKey("AutoLoginID");
       },
       [] { EXPECT_FALSE(PlayerPrefs::HasKey("AutoLoginID")); }},
  };
}

// Runs this test binary again, only this test, in the child role.
int RunChildProcess(const std::string& folder) {
  // On Linux this link names the running binary, whatever the current directory or argv[0] is.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const std::string variable = std::string(kRestartFolderVariable) + "=" + folder;

  // These arrays hold bare pointers into self, filter and variable, so those strings must stay
  // alive and unchanged until execve. Both arrays end with a null pointer, as execve requires.
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                             nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    // Dropped so that the child does not write its own report over the one this process was asked
    // for. The 13 is the length of "GTEST_OUTPUT=".
    if (std::strncmp(*e, "GTEST_OUTPUT=", 13) != 0) envp.push_back(*e);
  }
  envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) return -1;
  // If execve returns at all it has failed, and exit code 127 then fails the parent's check.
  if (child == 0) {
    ::execve(self.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  // A child killed by a signal counts as a failure too. Only a run whose test passed comes back as
  // 0.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(PlayerPrefsRestartTest, PreferencesSurviveARestartOfTheProcess) {
  engine::testing::Driver driver;
  // The variable is set only for the child, which checks and returns here. Without that return it
  // would start a child of its own.
  if (const char* folder = std::getenv(kRestartFolderVariable)) {
    Application::SetPersistentDataPath(folder);
    for (const auto& c : RestartCases()) c.check();
    EXPECT_EQ(driver.capture().Count(LogSeverity::Warning), 0u);
    return;
  }
  // Save is never called, so what the child reads is there through write-through alone.
  for (const auto& c : RestartCases()) c.write();
  // The Driver is still alive here, so its folder stays in place while the child reads from it.
  EXPECT_EQ(RunChildProcess(Application::persistentDataPath()), 0)
      << "the new process did not read the preferences back (its output is above)";
}

}  // namespace
