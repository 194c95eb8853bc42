/*
 * Runs the file helpers against a real temporary folder, made anew for each FilesTest and removed
 * after it. Content goes out through WriteFileAtomic and comes back through ReadFile, while
 * Entries lists the folder to show that a write, whether it worked or failed, leaves nothing extra
 * beside the target. Failures are provoked by a folder or a file standing in the way and by a
 * file-size limit set in a forked child. The last test needs no disk: it checks SafeFileName on a
 * table of names.
 */
#include "engine/prefs/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvane-files-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place, so it needs the string's own writable buffer,
    // and pattern holds the real folder name only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so trouble while tidying up cannot fail a test that
    // passed.
    fs::remove_all(root_, ec);
  }

  // Names directly inside `folder`, to prove no temporary file is left behind.
  static std::set<std::string> Entries(const fs::path& folder) {
    // A set, because a directory is listed in no fixed order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  static std::string Read(const fs::path& path) {
    std::string text;
    EXPECT_TRUE(engine::ReadFile(path, text)) << path;
    return text;
  }

  fs::path root_;
};

TEST_F(FilesTest, WriteThenReadGivesBackTheExactBytes) {
  struct Case {
    const char* name;
    std::string data;
  };
  // The binary case gives its length, 7, because a plain literal would end at the NUL after "a".
  // The last case is 100003 bytes, with a distinct end so that a cut or repeated block would show.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "{\n  \"MusicVolume\": 0.5\n}\n"},
      {"binary", std::string("a\0b\r\n\xff\x01", 7)},
      {"larger than one read buffer", std::string(100000, 'x') + "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path for each case, so from the second on the write also replaces an existing file.
    fs::path path = root_ / "data.bin";
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomic(path, c.data, &error)) << error;
    EXPECT_EQ(Read(path), c.data);
    EXPECT_EQ(Entries(root_), std::set<std::string>{"data.bin"});
  }
}

TEST_F(FilesTest, WriteCreatesMissingParentFolders) {
  fs::path path = root_ / "a" / "b" / "c" / "file.json";
  ASSERT_TRUE(engine::WriteFileAtomic(path, "{}"));
  EXPECT_EQ(Read(path), "{}");
}

TEST_F(FilesTest, WriteReplacesTheOldContentWhole) {
  fs::path path = root_ / "prefs.json";
  ASSERT_TRUE(engine::WriteFileAtomic(path, std::string(5000, 'o')));
  ASSERT_TRUE(engine::WriteFileAtomic(path, "new"));
  EXPECT_EQ(Read(path), "new");  // no tail of the longer old content
  EXPECT_EQ(Entries(root_), std::set<std::string>{"prefs.json"});
}

// Root ignores permission bits, so the failures below are ones that hold for root too.

TEST_F(FilesTest, WriteOverAFolderFailsAndLeavesItAlone) {
  fs::path target = root_ / "prefs.json";
  fs::create_directory(target);
  // A file inside the folder, so that removing or emptying it to make room for the write would be
  // noticed.
  ASSERT_TRUE(engine::WriteFileAtomic(target / "inside", "kept"));

  std::string error;
  EXPECT_FALSE(engine::WriteFileAtomic(target, "new", &error));
  EXPECT_NE(error.find("prefs.json"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(Read(target / "inside"), "kept");
  EXPECT_EQ(Entries(root_), std::set<std::string>{"prefs.json"});
}

TEST_F(FilesTest, WriteUnderARegularFileFails) {
  fs::path blocker = root_ / "not-a-folder";
  ASSERT_TRUE(engine::WriteFileAtomic(blocker, "plain file"));

  std::string error;
  // The parent is a regular file, so it cannot be turned into a folder for prefs.json, and the
  // write must not replace it to get its way.
  EXPECT_FALSE(engine::WriteFileAtomic(blocker / "prefs.json", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(blocker), "plain file");
  EXPECT_EQ(Entries(root_), std::set<std::string>{"not-a-folder"});
}

TEST_F(FilesTest, WriteThatFailsHalfwayKeepsTheOldFile) {
  fs::path path = root_ / "loadouts.dat";
  ASSERT_TRUE(engine::WriteFileAtomic(path, "old content"));

  // A file-size limit makes the data write itself fail part way, which no permission
  // trick does for root. It is set in a child so this process keeps its limits.
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error. By default the signal
    // would kill the child, and WIFEXITED below would be false.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard one stays as read. Of the 65536 bytes written
    // below, at most 4096 fit in a file.
    limit.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    // The expected failure becomes exit code 0. _exit ends the child at once, so it never goes on
    // into the rest of the test, TearDown or the parent's exit handlers.
    bool written = engine::WriteFileAtomic(path, std::string(64 * 1024, 'n'));
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success, 2: no limit set";

  EXPECT_EQ(Read(path), "old content");
  EXPECT_EQ(Entries(root_), std::set<std::string>{"loadouts.dat"});
}

TEST_F(FilesTest, ReadFailsOnMissingFilesAndFolders) {
  fs::create_directory(root_ / "folder");
  for (const fs::path& path : {root_ / "missing.json", root_ / "folder"}) {
    SCOPED_TRACE(path.string());
    // Starts non-empty to show that a failed read clears out rather than leaving old text that
    // could pass for the file's content.
    std::string out = "stale";
    std::string error;
    EXPECT_FALSE(engine::ReadFile(path, out, &error));
    EXPECT_EQ(out, "");
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST(SafeFileNameTest, KeepsTheResultInsideOneFolder) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Slash, backslash and NUL each become one underscore. Dots stay unless the whole name is dots:
  // ".." gives "__", but "../../etc/passwd" gives ".._.._etc_passwd", where the dots are harmless
  // as part of a longer name. An empty name becomes "_".
  const std::vector<Case> cases = {
      {"GUEST", "GUEST"},
      {"player one", "player one"},
      {"Ünïcødé名", "Ünïcødé名"},
      {"a..b", "a..b"},
      {".hidden", ".hidden"},
      {"name.dat", "name.dat"},
      {"", "_"},
      {".", "_"},
      {"..", "__"},
      {"...", "___"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a/b", "a_b"},
      {"/", "_"},
      {"a\\b", "a_b"},
      {"..\\..", ".._.."},
      {std::string("a\0b", 3), "a_b"},
      {std::string("\0", 1), "_"},
      {"Rifle/1", "Rifle_1"},
  };
  for (const auto& c : cases) {
    std::string safe = engine::SafeFileName(c.in);
    EXPECT_EQ(safe, c.out) << "input: " << c.in;
    // Whatever the input, the name is one path component other than "." and "..".
    fs::path component(safe);
    // filename() gives only the part after the last separator, so it equals the whole name only
    // when no separator is left: "a/b" would give "b".
    EXPECT_EQ(component.filename().string(), safe);
    EXPECT_NE(safe, ".");
    EXPECT_NE(safe, "..");
    EXPECT_EQ(safe.find('\0'), std::string::npos);
  }
}

}  // namespace
