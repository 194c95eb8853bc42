// Versioned save files in a temporary folder: the file's form, what each kind of stored
// file does to a record on load (missing, broken, older, partial), and that a save which
// fails on the way keeps the old file. Also polymorphic objects kept in a record.

#include "foundation/json_saver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "foundation/instance_container.h"

namespace {

using engine::LogSeverity;

// A record that logs its hooks in calls, so that tests can compare which ones ran and in what
// order.
class PlayerCache : public Utilities::JsonSaver {
  KORVANE_TYPE(PlayerCache, Utilities::JsonSaver, "Test.JsonSaver.PlayerCache")

 public:
  int coins = 0;
  std::string name = "new";
  std::vector<int> items;

  int total = 0;  // runtime state, rebuilt from the items
  // Returned by currentVersion, this is the version that Save writes and that Load compares with
  // the stored one.
  int formatVersion = 3;
  bool failInSerialize = false;
  std::vector<std::string> calls;

  int currentVersion() const override { return formatVersion; }
  // The call log and the test switches are left out of the reset on purpose, since clearing calls
  // here would erase the hooks that ran before it.
  void Reset() override {
    calls.push_back("Reset");
    coins = 0;
    name = "new";
    items.clear();
    total = 0;
  }

  // Only members declared here reach the file, in this order after the version. The total is left
  // out and has to be rebuilt on load.
  static void DeclareFields(engine::Fields<PlayerCache>& f) {
    f.Field("coins", &PlayerCache::coins).Field("name", &PlayerCache::name).Field("items", &PlayerCache::items);
  }

 protected:
  void Serialize() override {
    calls.push_back("Serialize");
    if (failInSerialize) throw std::runtime_error("serialize failed");
  }
  // Runs once the stored members are in place, because the sum needs the loaded items. For items 3
  // and 4 the total is 7.
  void Deserialize() override {
    calls.push_back("Deserialize");
    total = std::accumulate(items.begin(), items.end(), 0);
  }
  // Logs first and then calls the base upgrade, whose default is to reset the record. That is why
  // "Reset" follows "Upgrade 1" in the expected calls.
  void Upgrade(int previousVersion) override {
    calls.push_back("Upgrade " + std::to_string(previousVersion));
    JsonSaver::Upgrade(previousVersion);
  }
};

// Keeps old data: doubles the coins of version-1 files.
class MigratingCache : public PlayerCache {
  KORVANE_TYPE(MigratingCache, PlayerCache, "Test.JsonSaver.MigratingCache")

 protected:
  // Leaves out the base call, which would reset the record and discard the coins just loaded.
  // Versions other than 1 pass through unchanged.
  void Upgrade(int previousVersion) override {
    calls.push_back("Upgrade " + std::to_string(previousVersion));
    if (previousVersion == 1) coins *= 2;
  }
};

class JsonSaverTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& file) const { return (d.dataPath() / file).string(); }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but not the
  // test that called it.
  void WriteText(const std::string& file, const std::string& text) {
    ASSERT_TRUE(engine::WriteFileAtomic(PathOf(file), text));
  }
  std::string ReadText(const std::string& file) const {
    std::string text;
    engine::ReadFile(PathOf(file), text);
    return text;
  }

  engine::testing::Driver d;
};

TEST_F(JsonSaverTest, SaveWritesOneJsonObjectWithTheCurrentVersionFirstAndLoadRestoresIt) {
  PlayerCache saved;
  saved.coins = 12500;
  saved.name = "Żaneta";
  saved.items = {3, 4};
  saved.version = 1;  // as if loaded from an old file
  saved.Save(PathOf("player/cache.json"));
  // Save stamps the current version into the record itself, so the stale 1 set above appears
  // neither here nor in the file.
  EXPECT_EQ(saved.version, 3);
  // The expected literal is split after \xBB because a hex escape takes in every hex digit that
  // follows, and the "a" of "aneta" is one.
  EXPECT_EQ(ReadText("player/cache.json"),
            "{\"version\":3,\"coins\":12500,\"name\":\"\xC5\xBB" "aneta\",\"items\":[3,4]}")
      << "UTF-8, no byte-order mark, version among the members";

  PlayerCache loaded;
  loaded.Load(PathOf("player/cache.json"));
  // The stored and current versions are equal, so neither Upgrade nor Reset may run.
  EXPECT_EQ(loaded.calls, (std::vector<std::string>{"Deserialize"}));
  EXPECT_EQ(loaded.coins, 12500);
  EXPECT_EQ(loaded.name, "Żaneta");
  EXPECT_EQ(loaded.total, 7) << "runtime state rebuilt after reading";
  EXPECT_TRUE(d.logs().empty());
}

TEST_F(JsonSaverTest, WhatEachStoredFileDoesToTheRecord) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::vector<std::string> calls;
    int coins;
    const char* recordName;
    bool errorLogged;
  };
  // A missing file is a normal first start and logs nothing, while unreadable content resets the
  // record and logs an error. A version that differs in either direction is read first and then
  // upgraded, so the 40 coins are loaded before the default upgrade resets them to 0.
  const Case cases[] = {
      {"missing", nullptr, {"Reset"}, 0, "new", false},
      {"broken JSON", "{\"version\":3,\"coins\":", {"Reset"}, 0, "new", true},
      {"not an object", "[1,2,3]", {"Reset"}, 0, "new", true},
      {"empty file", "", {"Reset"}, 0, "new", true},
      {"older version, default upgrade", "{\"version\":1,\"coins\":40}", {"Deserialize", "Upgrade 1", "Reset"}, 0,
       "new", false},
      {"newer version", "{\"version\":9,\"coins\":40}", {"Deserialize", "Upgrade 9", "Reset"}, 0, "new", false},
      {"members missing keep their values", "{\"version\":3,\"coins\":40}", {"Deserialize"}, 40, "kept", false},
      {"unknown members and wrong kinds are ignored", "{\"version\":3,\"coins\":\"x\",\"extra\":1}", {"Deserialize"},
       5, "kept", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Naming the file after the case keeps cases from reading each other's files, and lets the log
    // check below look for that name.
    const std::string file = std::string(c.name) + ".json";
    if (c.text) WriteText(file, c.text);
    // These starting values differ from both the defaults and the stored ones, which tells the
    // outcomes apart: 0 coins means reset, 40 means loaded and 5 means left alone.
    PlayerCache record;
    record.coins = 5;
    record.name = "kept";
    d.ClearLogs();
    record.Load(PathOf(file));
    EXPECT_EQ(record.calls, c.calls);
    EXPECT_EQ(record.coins, c.coins);
    EXPECT_EQ(record.name, c.recordName);
    EXPECT_EQ(d.capture().Count(LogSeverity::Error), c.errorLogged ? 1u : 0u);
    // The total is compared as well as the error count, so an additional warning or info line
    // would fail the case.
    EXPECT_EQ(d.logs().size(), c.errorLogged ? 1u : 0u) << "nothing else is logged";
    if (c.errorLogged) {
      EXPECT_EQ(d.capture().Count(LogSeverity::Error, file), 1u) << "the line names the file";
    }
  }
}

TEST_F(JsonSaverTest, AnUpgradeRunsAfterDeserializeOnTheOldDataAndTheNextSaveWritesTheNewVersion) {
  WriteText("old.json", "{\"version\":1,\"coins\":21,\"items\":[1]}");
  MigratingCache record;
  record.Load(PathOf("old.json"));
  // No "Reset" appears because the override replaces the default upgrade. The coins go from 21 to
  // 42, and the total of 1 was computed before the upgrade ran.
  EXPECT_EQ(record.calls, (std::vector<std::string>{"Deserialize", "Upgrade 1"}));
  EXPECT_EQ(record.coins, 42);
  EXPECT_EQ(record.total, 1);
  EXPECT_EQ(record.version, 1) << "the loaded version until the next save";
  record.Save(PathOf("old.json"));
  // The file is read back with the class that resets on a version mismatch. Had Save kept version
  // 1, this load would end with 0 coins instead of 42.
  PlayerCache again;
  again.Load(PathOf("old.json"));
  EXPECT_EQ(again.version, 3);
  EXPECT_EQ(again.coins, 42);
  EXPECT_EQ(again.calls, (std::vector<std::string>{"Deserialize"}));
}

TEST_F(JsonSaverTest, ASaveThatFailsOnTheWayLeavesTheOldFileIntact) {
  const std::string before = "{\"version\":3,\"coins\":7,\"name\":\"old\",\"items\":[]}";
  WriteText("keep.json", before);
  PlayerCache record;
  record.coins = 99;
  record.failInSerialize = true;
  record.Save(PathOf("keep.json"));  // the writer is open when Serialize throws
  EXPECT_EQ(ReadText("keep.json"), before);
  // The exception does not leave Save. It ends up as one logged error that carries the exception's
  // text.
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, "serialize failed"), 1u);

  // A target that cannot be written at all (its folder is a file): logged, nothing thrown.
  WriteText("blocker", "x");
  // Serialize has to succeed this time, so that the error comes from the path and not from the
  // hook.
  record.failInSerialize = false;
  d.ClearLogs();
  record.Save(PathOf("blocker/cache.json"));
  EXPECT_EQ(d.capture().Count(LogSeverity::Error, "could not save"), 1u);
  EXPECT_EQ(ReadText("blocker"), "x");
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(d.dataPath()))
    leftovers.push_back(entry.path().filename().string());
  // A directory iterator gives entries in no specified order, so they are sorted before the
  // comparison.
  std::sort(leftovers.begin(), leftovers.end());
  EXPECT_EQ(leftovers, (std::vector<std::string>{"blocker", "keep.json"})) << "no temporary file stays behind";
}

// ---- polymorphic objects inside a record

class Weapon {
  KORVANE_TYPE(Weapon, void, "Test.JsonSaver.Weapon")

 public:
  // The virtual destructor makes the class polymorphic, which the dynamic_cast checks on contained
  // objects depend on.
  virtual ~Weapon() = default;
  int level = 1;
  static void DeclareFields(engine::Fields<Weapon>& f) { f.Field("level", &Weapon::level); }
};

class Rifle : public Weapon {
  KORVANE_TYPE(Rifle, Weapon, "Test.JsonSaver.Rifle")

 public:
  int ammo = 30;
  // Declares just the member this class adds. The level comes from the base type named in
  // KORVANE_TYPE and is written before ammo.
  static void DeclareFields(engine::Fields<Rifle>& f) { f.Field("ammo", &Rifle::ammo); }
};

// A type with a registered name but no relation to Weapon. It covers the case where the lookup
// succeeds and the result still does not fit the container.
class NotAWeapon {
  KORVANE_TYPE(NotAWeapon, void, "Test.JsonSaver.NotAWeapon")

 public:
  virtual ~NotAWeapon() = default;
};

struct Loadout {
  Utilities::InstanceContainer<Weapon> primary;
  static void DeclareFields(engine::Fields<Loadout>& f) { f.Field("primary", &Loadout::primary); }
};

TEST_F(JsonSaverTest, AContainedObjectComesBackAsItsRuntimeTypeWithItsFields) {
  Loadout saved;
  auto rifle = std::make_shared<Rifle>();
  rifle->level = 4;
  rifle->ammo = 7;
  saved.primary.instance = rifle;
  const std::string text = engine::ToJson(saved);
  // The container stores the registered type name beside the object's JSON as a string, hence the
  // escaped quotes. The type name must be known before the inner text can be turned into an
  // object.
  EXPECT_EQ(text, "{\"primary\":{\"type\":\"Test.JsonSaver.Rifle\",\"json\":\"{\\\"level\\\":4,\\\"ammo\\\":7}\"}}");

  Loadout loaded;
  ASSERT_TRUE(engine::FromJson(text, loaded));
  // The cast gives null if the container rebuilt a plain Weapon, so it checks the runtime type and
  // not just that an object exists.
  auto* back = dynamic_cast<Rifle*>(loaded.primary.instance.get());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, rifle.get());
  EXPECT_EQ(back->level, 4);
  EXPECT_EQ(back->ammo, 7);
}

TEST_F(JsonSaverTest, AContainerRebuildsOnlyWhatItCanFindAndKeepsItsObjectOtherwise) {
  struct Case {
    const char* name;
    const char* type;
    const char* json;
    bool replaced;  // a new instance is made
    int ammo;       // of the instance afterwards (the kept one has 99)
  };
  // The type decides whether the object is replaced, and the JSON only fills the new one. Broken
  // text after a usable type therefore gives a default Rifle with 30 ammo, while an unusable type
  // leaves the old one with 99.
  const Case cases[] = {
      {"broken JSON: a fresh default instance", "Test.JsonSaver.Rifle", "{\"ammo\":", true, 30},
      {"empty JSON: a fresh default instance", "Test.JsonSaver.Rifle", "", true, 30},
      {"unknown type: kept", "Test.JsonSaver.Gone", "{}", false, 99},
      {"not derived from the base: kept", "Test.JsonSaver.NotAWeapon", "{}", false, 99},
      {"no type: kept", "", "{\"ammo\":1}", false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utilities::InstanceContainer<Weapon> container;
    auto kept = std::make_shared<Rifle>();
    kept->ammo = 99;
    container.instance = kept;
    // The stored form is set by hand and the hook called directly, which allows combinations that
    // saving a real object would not produce.
    container.type = c.type;
    container.json = c.json;
    container.OnAfterDeserialize();
    // The local pointer keeps the old object alive, so a new instance cannot reuse its address and
    // the comparison is reliable.
    EXPECT_EQ(container.instance != kept, c.replaced);
    auto* rifle = dynamic_cast<Rifle*>(container.instance.get());
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->ammo, c.ammo);
  }
}

}  // namespace
