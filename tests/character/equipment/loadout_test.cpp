// The saved loadouts: the record's stored form, its validation against the item database,
// attachment choices, and the per-user file with its fallbacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "character/equipment/loadout_message.h"
#include "character/equipment/saved_loadouts.h"
#include "character/equipment/equipment_support.h"
#include "engine/core/application.h"

namespace {

using namespace Korvane;
using equipment_test::DataItem;

// The content is installed in the constructor body, after the member d has been built, so every
// item lookup in a test runs with a live driver. SavedLoadouts keeps its username and list in
// static state, which is why each test that touches the file sets a username of its own before it
// saves or loads.
class Loadouts : public ::testing::Test {
 protected:
  Loadouts() { equipment_test::DataContent().Install(); }
  // A file that cannot be opened gives an empty string, not an exception, so a missing save shows
  // up as a failed text comparison.
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces whatever the file held. The temporary stream closes at the end of the statement, so
  // the text is on disk before a following Load reads it.
  void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // Counts what has been logged since the driver started or since the last ClearLogs. Warnings and
  // plain messages are left out, so a test may assert 0 here even when something milder was
  // logged.
  int Errors() {
    int n = 0;
    for (const auto& line : d.logs()) n += line.severity == engine::LogSeverity::Error;
    return n;
  }
  engine::testing::Driver d;
};

// The attachment dictionary starts empty even though the guns have default attachments: an entry
// appears only once a gun's attachments are asked for or changed.
TEST_F(Loadouts, ANewLoadoutHoldsTheDefaults) {
  PlayerLoadout loadout;
  EXPECT_EQ(loadout.primaryWeapon, DataItem<WeaponItem>(200));
  EXPECT_EQ(loadout.secondaryWeapon, DataItem<WeaponItem>(210));
  EXPECT_EQ(loadout.meleeWeapon, DataItem<MeleeWeaponItem>(300));
  EXPECT_EQ(loadout.fullSkin, DataItem<FullSkinItem>(440));
  EXPECT_TRUE(loadout.weaponAttachmentsDictionary.empty());
}

// Compares the saved file as text, so key order, key names and the absence of whitespace are all
// part of the stored form.
TEST_F(Loadouts, FileRoundTripInTheExactSavedForm) {
  SavedLoadouts::SetUsername("ranger");
  SavedLoadouts::Load();  // no file yet: one default loadout
  ASSERT_EQ(SavedLoadouts::playerLoadouts().size(), 1u);
  PlayerLoadout& loadout = SavedLoadouts::playerLoadouts()[0];
  loadout.primaryWeapon = DataItem<WeaponItem>(204);
  loadout.helmet = DataItem<HelmetItem>(411);
  // Neither gun has an entry yet, so each call starts from that gun's default attachments, takes
  // out the one of the same kind and appends the new one: 102 takes the place of a scope, 140 that
  // of a skin.
  loadout.EquipWeaponAttachment(DataItem<WeaponItem>(204), DataItem<WeaponAttachmentItem>(102));
  loadout.EquipWeaponAttachment(DataItem<WeaponItem>(210), DataItem<WeaponAttachmentItem>(140));
  SavedLoadouts::Save();

  const std::string path = engine::Application::persistentDataPath() + "/ranger.dat";
  EXPECT_EQ(SavedLoadouts::FilePath(), path);
  const auto* sniper = dynamic_cast<const GenericWeaponItem*>(DataItem<WeaponItem>(204));
  std::string configs;
  // Joins identifiers with commas and no spaces. An empty list gives an empty string, which would
  // still form a valid empty array between the brackets of the expected text.
  auto ids = [](const std::vector<const WeaponAttachmentItem*>& list) {
    std::string out;
    for (const auto* a : list) out += (out.empty() ? "" : ",") + std::to_string(a->GetID());
    return out;
  };
  // The expected lists are derived from the database's defaults instead of being written out, so a
  // change to a gun's default attachments does not break this test. Only the rule is fixed: the
  // defaults without the replaced kind, then the new item.
  std::vector<const WeaponAttachmentItem*> sniperList;
  for (const auto* a : sniper->GetDefaultWeaponAttachmentItems())
    if (!dynamic_cast<const WeaponScopeItem*>(a)) sniperList.push_back(a);
  sniperList.push_back(DataItem<WeaponAttachmentItem>(102));
  std::vector<const WeaponAttachmentItem*> pistolList;
  for (const auto* a : DataItem<WeaponItem>(210)->GetDefaultWeaponAttachmentItems())
    if (!dynamic_cast<const WeaponSkinItem*>(a)) pistolList.push_back(a);
  pistolList.push_back(DataItem<WeaponAttachmentItem>(140));
  // Only 204 and 411 were chosen for the slots; the other slot identifiers, such as 300 and 310,
  // are the defaults. The weapon configs stand in the order in which the guns got their entries,
  // 204 before 210.
  const std::string expected =
      R"({"version":0,"playerLoadoutList":[{"primaryWeaponID":204,"secondaryWeaponID":210,"meleeWeaponID":300,)"
      R"("grenadeID":310,"helmetID":411,"vestID":400,"bagID":420,"skinID":430,"fullSkinID":440,"weaponConfigs":[)"
      R"({"weaponID":204,"weaponAttachmentIDs":[)" + ids(sniperList) + R"(]},{"weaponID":210,"weaponAttachmentIDs":[)" +
      ids(pistolList) + "]}]}]}";
  EXPECT_EQ(ReadFile(path), expected);

  // Wipes the choices in memory, so the values checked below can only have come from the file.
  SavedLoadouts::playerLoadouts()[0] = PlayerLoadout();
  SavedLoadouts::Load();
  const PlayerLoadout& read = SavedLoadouts::playerLoadouts()[0];
  EXPECT_EQ(read.primaryWeapon, DataItem<WeaponItem>(204));
  EXPECT_EQ(read.helmet, DataItem<HelmetItem>(411));
  ASSERT_EQ(read.weaponAttachmentsDictionary.size(), 2u);
  EXPECT_EQ(read.weaponAttachmentsDictionary[0].first, DataItem<WeaponItem>(204));
  // The vectors hold pointers, so equality demands the same database items in the same order, not
  // merely equal identifiers.
  EXPECT_EQ(read.weaponAttachmentsDictionary[0].second, sniperList);
  EXPECT_EQ(read.weaponAttachmentsDictionary[1].second, pistolList);
  EXPECT_EQ(Errors(), 0);
}

// Each case spoils one field of the first of two stored loadouts. One bad slot resets that whole
// loadout, while its neighbour in the list is read as stored.
TEST_F(Loadouts, AStoredLoadoutThatDoesNotResolveResetsAlone) {
  struct Case {
    const char* name;
    const char* replace;
    const char* with;
  };
  // The identifiers fail in two ways: 9999 exists nowhere, while the others name a real item that
  // does not fit the slot, such as vest 400 as a helmet. Both ways must have the same result.
  const Case cases[] = {
      {"secondary gun as primary", R"("primaryWeaponID":200)", R"("primaryWeaponID":211)"},
      {"primary gun as secondary", R"("secondaryWeaponID":210)", R"("secondaryWeaponID":201)"},
      {"unknown helmet", R"("helmetID":411)", R"("helmetID":9999)"},
      {"vest in the helmet slot", R"("helmetID":411)", R"("helmetID":400)"},
      {"grenade as melee weapon", R"("meleeWeaponID":301)", R"("meleeWeaponID":310)"},
  };
  for (const Case& c : cases) {
    // Melee weapon 301 and helmet 411 differ from the defaults 300 and 410, and a config for gun
    // 200 is present. A reset is therefore visible in slots that the case itself did not touch.
    std::string broken =
        R"({"primaryWeaponID":200,"secondaryWeaponID":210,"meleeWeaponID":301,"grenadeID":311,"helmetID":411,)"
        R"("vestID":401,"bagID":421,"skinID":431,"fullSkinID":440,"weaponConfigs":[{"weaponID":200,"weaponAttachmentIDs":[101]}]})";
    // The text to replace must occur literally in the record above. If it did not, find would
    // return npos and replace would throw, so the table and the record have to be changed
    // together.
    broken.replace(broken.find(c.replace), std::string(c.replace).size(), c.with);
    const std::string good = R"({"primaryWeaponID":201,"secondaryWeaponID":211,"meleeWeaponID":301,"grenadeID":311,)"
                             R"("helmetID":411,"vestID":401,"bagID":421,"skinID":431,"fullSkinID":440,"weaponConfigs":[]})";
    SavedLoadouts::SetUsername("kinds");
    // The spoiled loadout goes first and the intact one second. Loading keeps that order, so index
    // 0 is the reset one and index 1 the untouched one. All cases rewrite the same file.
    WriteFile(SavedLoadouts::FilePath(), R"({"version":0,"playerLoadoutList":[)" + broken + "," + good + "]}");
    SavedLoadouts::Load();
    const auto& list = SavedLoadouts::playerLoadouts();
    ASSERT_EQ(list.size(), 2u) << c.name;
    EXPECT_EQ(list[0].primaryWeapon, DataItem<WeaponItem>(200)) << c.name;
    EXPECT_EQ(list[0].meleeWeapon, DataItem<MeleeWeaponItem>(300)) << c.name << ": every slot back to its default";
    EXPECT_EQ(list[0].helmet, DataItem<HelmetItem>(410)) << c.name;
    EXPECT_TRUE(list[0].weaponAttachmentsDictionary.empty()) << c.name << ": attachment choices dropped";
    EXPECT_EQ(list[1].primaryWeapon, DataItem<WeaponItem>(201)) << c.name << ": the other loadout stays";
    EXPECT_EQ(list[1].helmet, DataItem<HelmetItem>(411)) << c.name;
  }
  // The driver's log spans all five cases: content that does not resolve is repaired without an
  // error entry, unlike a file that cannot be read.
  EXPECT_EQ(Errors(), 0);
}

// A faulty weapon config costs only that gun's attachment choice. The loadout as a whole still
// resolves, in contrast to a faulty slot identifier.
TEST_F(Loadouts, WeaponConfigsDropOnlyTheirOwnChoice) {
  const GenericWeaponItem* rifle = dynamic_cast<const GenericWeaponItem*>(DataItem<WeaponItem>(200));
  PlayerLoadout loadout;
  // Fills the stored identifiers from the default items, so that Deserialize finds valid slots and
  // only the configs assigned next are under test.
  loadout.Serialize();
  loadout.weaponConfigs = {
      {200, {100, 9999}},  // an identifier that is no attachment: dropped
      {8888, {100}},       // a gun the database lacks: dropped
      {201, {101}},        // a scope only: the defaults of the other kinds follow it
  };
  ASSERT_TRUE(loadout.Deserialize());
  // Of the three configs only the one for 201 survives. Gun 200 loses its whole entry although 100
  // is a usable attachment: one unknown identifier discards the list, not just itself.
  ASSERT_EQ(loadout.weaponAttachmentsDictionary.size(), 1u);
  EXPECT_EQ(loadout.weaponAttachmentsDictionary[0].first, DataItem<WeaponItem>(201));
  const auto& list = loadout.weaponAttachmentsDictionary[0].second;
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), DataItem<WeaponAttachmentItem>(101));
  // Starts at 1 because the stored scope 101 is at the front. The defaults added behind it must
  // skip the scope kind, or the gun would carry two.
  for (std::size_t i = 1; i < list.size(); ++i)
    EXPECT_EQ(dynamic_cast<const WeaponScopeItem*>(list[i]), nullptr) << "no second scope";
  EXPECT_EQ(*loadout.GetWeaponAttachmentItems(DataItem<WeaponItem>(200)), rifle->GetDefaultWeaponAttachmentItems())
      << "the dropped gun falls back to its defaults on first use";
}

// An attachment of another kind, 120, is equipped between the scopes 100 and 101. The second scope
// must end up behind it, which tells going last apart from taking the old scope's place.
TEST_F(Loadouts, EquippingAnAttachmentReplacesItsKindAndGoesLast) {
  PlayerLoadout loadout;
  const WeaponItem* rifle = DataItem<WeaponItem>(200);
  loadout.EquipWeaponAttachment(rifle, DataItem<WeaponAttachmentItem>(100));
  loadout.EquipWeaponAttachment(rifle, DataItem<WeaponAttachmentItem>(120));
  loadout.EquipWeaponAttachment(rifle, DataItem<WeaponAttachmentItem>(101));
  const auto& list = *loadout.GetWeaponAttachmentItems(rifle);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list.back(), DataItem<WeaponAttachmentItem>(101));
  EXPECT_EQ(std::count(list.begin(), list.end(), DataItem<WeaponAttachmentItem>(100)), 0);
  int scopes = 0;
  for (const auto* a : list) scopes += dynamic_cast<const WeaponScopeItem*>(a) != nullptr;
  EXPECT_EQ(scopes, 1);
  // A null gun is ignored when equipping and yields a null list when asked for, so callers have to
  // check the result before they dereference it.
  loadout.EquipWeaponAttachment(nullptr, DataItem<WeaponAttachmentItem>(100));
  EXPECT_EQ(loadout.GetWeaponAttachmentItems(nullptr), nullptr);
}

// Each case ends with exactly one loadout holding the defaults. What differs is the log: a file
// that is absent, of another version or without entries is no error, while one that cannot be read
// or parsed gives one error.
TEST_F(Loadouts, TheFileFallsBackToOneDefaultLoadoutAndOnlyAReadFailureIsLogged) {
  struct Case {
    const char* name;
    const char* content;  // null: no file; "<dir>": a folder in its place
    int errors;
  };
  // The record of the version 3 case is well formed and names gun 201. Getting 200 back therefore
  // shows that the version alone made Load discard it.
  const Case cases[] = {
      {"missing", nullptr, 0},
      {"unreadable", "<dir>", 1},
      {"malformed", R"({"version":0,"playerLoadoutList":[)", 1},
      {"another version", R"({"version":3,"playerLoadoutList":[{"primaryWeaponID":201,"secondaryWeaponID":211,)"
                          R"("meleeWeaponID":301,"grenadeID":311,"helmetID":411,"vestID":401,"bagID":421,)"
                          R"("skinID":431,"fullSkinID":440,"weaponConfigs":[]}]})", 0},
      {"empty list", R"({"version":0,"playerLoadoutList":[]})", 0},
  };
  for (const Case& c : cases) {
    // The case name is part of the username, so no case finds a file left by the one before it.
    // The missing case depends on this.
    SavedLoadouts::SetUsername(std::string("fallback-") + c.name);
    const std::string path = SavedLoadouts::FilePath();
    // A folder at the file's path exists but cannot be read as a file, which forces the read
    // failure without touching permissions.
    if (c.content && std::string(c.content) == "<dir>") std::filesystem::create_directories(path);
    else if (c.content) WriteFile(path, c.content);
    // Puts a gun into the list that is not the default, so finding 200 afterwards proves that Load
    // replaced the old contents. The list must already hold an entry here, even before the first
    // Load.
    SavedLoadouts::playerLoadouts()[0].primaryWeapon = DataItem<WeaponItem>(205);
    // Leaves only the entries of the coming Load to be counted.
    d.ClearLogs();
    SavedLoadouts::Load();
    ASSERT_EQ(SavedLoadouts::playerLoadouts().size(), 1u) << c.name;
    EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].primaryWeapon, DataItem<WeaponItem>(200)) << c.name;
    EXPECT_EQ(Errors(), c.errors) << c.name;
  }
}

// A username becomes a file name directly in the data folder: separators, control characters and
// reserved punctuation each turn into one underscore, while spaces and non-ASCII letters stay.
TEST_F(Loadouts, EveryUserHasAFileOfItsOwnInTheDataFolder) {
  const std::string folder = engine::Application::persistentDataPath();
  struct Case {
    const char* username;
    const char* file;
  };
  // A dot that follows a dot is replaced too: in ../../etc/x the second dot and the slash of each
  // step become two underscores, which gives .__.__etc_x. A name of two dots alone becomes two
  // underscores, and an empty name a single one, so the part before .dat is never empty.
  const Case cases[] = {
      {"GUEST", "GUEST.dat"}, {"Ranger 7", "Ranger 7.dat"}, {"../../etc/x", ".__.__etc_x.dat"},
      {"..", "__.dat"},       {"a\\b", "a_b.dat"},          {"", "_.dat"},
      {"a..b", "a._b.dat"},   {"C:*?\"<>|", "C_______.dat"}, {"tab\there", "tab_here.dat"},
      {"名前", "名前.dat"},
  };
  for (const Case& c : cases) {
    SavedLoadouts::SetUsername(c.username);
    EXPECT_EQ(SavedLoadouts::FilePath(), folder + "/" + c.file) << c.username;
  }
  const std::string longName(300, 'n');
  SavedLoadouts::SetUsername(longName);
  EXPECT_EQ(SavedLoadouts::FilePath(), folder + "/" + std::string(200, 'n') + ".dat") << "bounded";
  // The last character takes three bytes in UTF-8, making 202 bytes in all. Cutting at 200 would
  // split it, so the whole character goes and 199 bytes remain.
  SavedLoadouts::SetUsername(std::string(199, 'n') + "名");
  EXPECT_EQ(SavedLoadouts::FilePath(), folder + "/" + std::string(199, 'n') + ".dat") << "cut where a character starts";
  // Saves gun 203 under one name, loads under another that has no file and so gets the default
  // 200, then returns to the first name and finds 203 again.
  SavedLoadouts::SetUsername("first");
  SavedLoadouts::playerLoadouts()[0].primaryWeapon = DataItem<WeaponItem>(203);
  SavedLoadouts::Save();
  SavedLoadouts::SetUsername("second");
  SavedLoadouts::Load();
  EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].primaryWeapon, DataItem<WeaponItem>(200));
  SavedLoadouts::SetUsername("first");
  SavedLoadouts::Load();
  EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].primaryWeapon, DataItem<WeaponItem>(203));
}

// Building the message also repairs the loadout passed in: a piece the inventory lacks is replaced
// by the settings' default for that slot, both in the message and in the loadout.
TEST_F(Loadouts, TheSpawnMessageTakesOnlyWhatThePlayerOwns) {
  const auto& settings = *CharacterSettings::instance();
  std::vector<std::uint32_t> defaults;
  // The slots have different item types, so the list is spelled out with the common base pointer.
  // The full skin is left out because the settings have none.
  for (const ItemSystem::Item* item :
       std::initializer_list<const ItemSystem::Item*>{settings.defaultPrimaryWeapon.get(), settings.defaultSecondaryWeapon.get(),
                                                      settings.defaultMeleeWeapon.get(), settings.defaultGrenade.get(),
                                                      settings.defaultHelmet.get(), settings.defaultVest.get(),
                                                      settings.defaultBag.get(), settings.defaultSkin.get()})
    defaults.push_back(item->GetID());
  InventoryData owned(defaults);
  owned.TryAddItem(411, 2);  // a ballistic helmet at level 2
  PlayerLoadout loadout;
  loadout.primaryWeapon = DataItem<WeaponItem>(204);  // not owned
  loadout.helmet = DataItem<HelmetItem>(411);
  ASSERT_NE(loadout.fullSkin, nullptr) << "a new loadout wears the first full skin, which nobody owns at first";

  const PlayerInventoryData message = LoadoutMessage(loadout, owned);
  EXPECT_EQ(message.primaryWeapon.weapon, DataItem<WeaponItem>(200));
  EXPECT_EQ(message.secondaryWeapon.weapon, DataItem<WeaponItem>(210));
  EXPECT_EQ(message.helmet.item, DataItem<HelmetItem>(411));
  // The level comes from the inventory entry added above, since the loadout itself only points at
  // an item.
  EXPECT_EQ(message.helmet.itemLevel, 2u);
  EXPECT_EQ(message.fullSkin.item, nullptr) << "the settings' default full skin is none";
  EXPECT_EQ(loadout.primaryWeapon, DataItem<WeaponItem>(200)) << "the loadout itself is repaired";
  // Repairs the loadout a second time, now that all its slots are owned or default. The helmet
  // must survive, so the repair may be run repeatedly.
  FixPlayerLoadout(loadout, owned);
  EXPECT_EQ(loadout.helmet, DataItem<HelmetItem>(411)) << "owned pieces stay";
  // The gun was swapped from 204 to 200, so the attachments sent along must suit the replacement
  // and not the gun that was first chosen.
  for (const WeaponAttachmentItem* a : message.primaryWeapon.weaponAttachments)
    EXPECT_TRUE(DataItem<WeaponItem>(200)->GetAllowedWeaponAttachmentItems(0, nullptr).contains(a));
}

}  // namespace
