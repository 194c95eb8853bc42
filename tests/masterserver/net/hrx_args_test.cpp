/*
 * Checks how a command line becomes typed settings. A table holds, for each property, its argument
 * name, its default and a sample value, and two tests run through all of it: one with no matching
 * argument, one giving each argument in turn and reading every property back. The rest covers the
 * lookup rules, such as repeated names, letter case and missing values. Number parsing comes last,
 * where a bad text must leave the default in place and be reported both in Errors() and in the
 * log.
 */
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/testing/driver.h"
#include "masterserver/net/hrx_args.h"

namespace Vessik::MasterServer {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Args = std::vector<std::string>;
using Text = std::optional<std::string>;

// Every property through one accessor, so that a table can name it.
using Value = std::variant<bool, std::int32_t, Text>;
// Ties one argument to the property it sets. The accessor is a plain function pointer, so the
// lambdas in the table can't capture anything, and they need the explicit Value return type to
// match it.
struct Property {
  const char* name;
  std::string_view argument;
  Value Get(const HrxArgs& args) const { return read(args); }
  Value (*read)(const HrxArgs&);
  Value defaultValue;
  // For a flag this is true, as being present is all that counts.
  Value given;  // what the property reads when the argument is given the value `text`
  // Null marks a flag that takes no value, and the test then adds only the name to the command
  // line.
  const char* text;
};

// The table is static, so its rows keep their addresses between calls; a test below tells rows
// apart by address. Text() is an absent string, which is not the same as an empty one. Ports that
// share the default 5000 get different samples, 6001 and 6002, so that a mix-up between them
// shows.
const std::vector<Property>& Properties() {
  static const std::vector<Property> table = {
      {"StartMaster", HrxArgNames::StartMaster, [](const HrxArgs& a) -> Value { return a.StartMaster; }, false, true,
       nullptr},
      {"MasterPort", HrxArgNames::MasterPort, [](const HrxArgs& a) -> Value { return a.MasterPort; }, 5000, 6001,
       "6001"},
      {"MachinePort", HrxArgNames::MachinePort, [](const HrxArgs& a) -> Value { return a.MachinePort; }, 5000,
       6002, "6002"},
      {"MasterIp", HrxArgNames::MasterIp, [](const HrxArgs& a) -> Value { return a.MasterIp; }, Text(),
       Text("10.0.0.1"), "10.0.0.1"},
      {"MachineIp", HrxArgNames::MachineIp, [](const HrxArgs& a) -> Value { return a.MachineIp; }, Text(),
       Text("10.0.0.2"), "10.0.0.2"},
      {"DestroyUi", HrxArgNames::DestroyUi, [](const HrxArgs& a) -> Value { return a.DestroyUi; }, false, true,
       nullptr},
      {"SpawnerId", HrxArgNames::SpawnerId, [](const HrxArgs& a) -> Value { return a.SpawnerId; }, -1, 3, "3"},
      {"SpawnId", HrxArgNames::SpawnId, [](const HrxArgs& a) -> Value { return a.SpawnId; }, -1, 17, "17"},
      {"AssignedPort", HrxArgNames::AssignedPort, [](const HrxArgs& a) -> Value { return a.AssignedPort; }, -1,
       1500, "1500"},
      {"SpawnCode", HrxArgNames::SpawnCode, [](const HrxArgs& a) -> Value { return a.SpawnCode; }, Text(),
       Text("a1b2c3"), "a1b2c3"},
      {"ExecutablePath", HrxArgNames::ExecutablePath, [](const HrxArgs& a) -> Value { return a.ExecutablePath; },
       Text(), Text("/opt/game/server"), "/opt/game/server"},
      {"DontSpawnInBatchmode", HrxArgNames::DontSpawnInBatchmode,
       [](const HrxArgs& a) -> Value { return a.DontSpawnInBatchmode; }, false, true, nullptr},
      {"DontSilentCrash", HrxArgNames::DontSilentCrash, [](const HrxArgs& a) -> Value { return a.DontSilentCrash; },
       false, true, nullptr},
      {"MaxProcesses", HrxArgNames::MaxProcesses, [](const HrxArgs& a) -> Value { return a.MaxProcesses; }, 0, 8,
       "8"},
      {"LoadScene", HrxArgNames::LoadScene, [](const HrxArgs& a) -> Value { return a.LoadScene; }, Text(),
       Text("SafeZone"), "SafeZone"},
      {"DbConnectionString", HrxArgNames::DbConnectionString,
       [](const HrxArgs& a) -> Value { return a.DbConnectionString; }, Text(), Text("sqlite:/tmp/db"),
       "sqlite:/tmp/db"},
      {"DbName", HrxArgNames::DbName, [](const HrxArgs& a) -> Value { return a.DbName; }, Text(), Text("master"),
       "master"},
      {"LobbyId", HrxArgNames::LobbyId, [](const HrxArgs& a) -> Value { return a.LobbyId; }, -1, 42, "42"},
      {"WebGl", HrxArgNames::WebGl, [](const HrxArgs& a) -> Value { return a.WebGl; }, false, true, nullptr},
  };
  return table;
}

TEST(HrxArgNamesTest, NamesAsTheyAreWrittenOnTheCommandLine) {
  const std::vector<std::string_view> names = {
      HrxArgNames::StartMaster,  HrxArgNames::MasterPort,     HrxArgNames::MachinePort,
      HrxArgNames::MasterIp,     HrxArgNames::MachineIp,      HrxArgNames::DestroyUi,
      HrxArgNames::SpawnerId,    HrxArgNames::SpawnId,        HrxArgNames::AssignedPort,
      HrxArgNames::SpawnCode,    HrxArgNames::ExecutablePath, HrxArgNames::DontSpawnInBatchmode,
      HrxArgNames::DontSilentCrash, HrxArgNames::MaxProcesses, HrxArgNames::LoadScene,
      HrxArgNames::DbConnectionString, HrxArgNames::DbName,   HrxArgNames::LobbyId,
      HrxArgNames::WebGl,        HrxArgNames::StartSpawner};
  // The spellings are written out because they can't be derived from the constants: ExecutablePath
  // is "-hrxExe" and WebGl is "-hrxWebgl". StartSpawner has a name here but no row in the property
  // table.
  EXPECT_THAT(names, ElementsAre("-hrxStartMaster", "-hrxMasterPort", "-hrxMachinePort", "-hrxMasterIp",
                                 "-hrxMachineIp", "-hrxDestroyUi", "-hrxSpawnerId", "-hrxSpawnId",
                                 "-hrxAssignedPort", "-hrxSpawnCode", "-hrxExe", "-hrxDontSpawnInBatchmode",
                                 "-hrxDontSilentCrash", "-hrxMaxProcesses", "-hrxLoadScene",
                                 "-hrxDbConnectionString", "-hrxDbName", "-hrxLobbyId", "-hrxWebgl",
                                 "-hrxStartSpawner"));
}

TEST(HrxArgsTest, EveryPropertyHasItsDefaultWhenAbsent) {
  // Three forms of nothing to read: an empty list, the program path alone, and arguments with
  // other names. Unknown names are passed over without an error.
  for (const Args& args : {Args{}, Args{"/opt/korvane"}, Args{"/opt/korvane", "-batchmode", "-gameLevelId", "4"}}) {
    const HrxArgs parsed(args);
    for (const Property& p : Properties()) EXPECT_EQ(p.Get(parsed), p.defaultValue) << p.name;
    EXPECT_THAT(parsed.Errors(), IsEmpty());
  }
}

TEST(HrxArgsTest, EachArgumentSetsOnlyItsOwnProperty) {
  for (const Property& given : Properties()) {
    Args args = {"/opt/korvane", std::string(given.argument)};
    if (given.text) args.push_back(given.text);
    const HrxArgs parsed(args);
    for (const Property& p : Properties()) {
      // Comparing addresses picks out the row whose argument was given. Every other property must
      // still read its default, which would catch, for instance, SpawnId answering to the argument
      // of SpawnerId.
      EXPECT_EQ(p.Get(parsed), &p == &given ? p.given : p.defaultValue) << given.name << " given, reading " << p.name;
    }
  }
}

TEST(HrxArgsTest, AFullGameServerCommandLine) {
  const HrxArgs parsed({"/opt/korvane", "-batchmode", "-hrxMasterIp", "192.168.1.5", "-hrxMasterPort", "5001",
                        "-hrxSpawnId", "12", "-hrxSpawnCode", "f00dba", "-hrxAssignedPort", "1502", "-hrxMachineIp",
                        "10.1.1.1", "-hrxLoadScene", "PvpMap", "-hrxDestroyUi", "-gameModeIndex", "2"});
  EXPECT_EQ(parsed.MasterIp, "192.168.1.5");
  EXPECT_EQ(parsed.MasterPort, 5001);
  EXPECT_EQ(parsed.SpawnId, 12);
  EXPECT_EQ(parsed.SpawnCode, "f00dba");
  EXPECT_EQ(parsed.AssignedPort, 1502);
  EXPECT_EQ(parsed.MachineIp, "10.1.1.1");
  EXPECT_EQ(parsed.LoadScene, "PvpMap");
  EXPECT_TRUE(parsed.DestroyUi);
  EXPECT_FALSE(parsed.StartMaster);
  EXPECT_EQ(parsed.SpawnerId, -1);
  // The list counts the program path, names, values and the arguments this class doesn't know: 1
  // path, 8 names with a value and 2 flags make 19.
  EXPECT_THAT(parsed.AllArgs(), ::testing::SizeIs(19));
}

TEST(HrxArgsTest, ANameWithNothingAfterItGivesTheDefault) {
  EXPECT_EQ(HrxArgs({"/opt/korvane", "-hrxMasterPort"}).MasterPort, 5000);
  EXPECT_EQ(HrxArgs({"/opt/korvane", "-hrxSpawnId"}).SpawnId, -1);
  EXPECT_EQ(HrxArgs({"/opt/korvane", "-hrxMasterIp"}).MasterIp, std::nullopt);
  const HrxArgs last({"/opt/korvane", "-hrxMasterPort"});
  // A name counts as provided even when its value is missing, so IsProvided alone doesn't tell
  // whether a number was read. The missing value gives the default and is not reported as an
  // error.
  EXPECT_TRUE(last.IsProvided("-hrxMasterPort"));
  EXPECT_THAT(last.Errors(), IsEmpty());
}

TEST(HrxArgsTest, TheValueAfterTheFirstOccurrenceWins) {
  const HrxArgs parsed({"/opt/korvane", "-hrxSpawnId", "7", "-hrxSpawnId", "9", "-hrxMasterIp", "1.1.1.1",
                        "-hrxMasterIp", "2.2.2.2"});
  // The search stops at the first "-hrxSpawnId", so 7 is read and the later 9 is ignored without
  // an error.
  EXPECT_EQ(parsed.SpawnId, 7);
  EXPECT_EQ(parsed.MasterIp, "1.1.1.1");
}

TEST(HrxArgsTest, NamesAreCaseSensitive) {
  const HrxArgs parsed({"/opt/korvane", "-HRXSTARTMASTER", "-hrxstartmaster", "-HrxMasterPort", "6000"});
  EXPECT_FALSE(parsed.StartMaster);
  // The 6000 follows a name in the wrong case, so it belongs to no known argument and the port
  // stays at 5000.
  EXPECT_EQ(parsed.MasterPort, 5000);
}

TEST(HrxArgsTest, AFlagBeforeANameSetsTheFlagAndTheNameKeepsItsValue) {
  // A flag doesn't use up the argument after it. "-hrxWebgl" is followed directly by
  // "-hrxMasterIp", which is still found as a name with its own value.
  const HrxArgs parsed({"/opt/korvane", "-hrxWebgl", "-hrxMasterIp", "10.0.0.9", "-hrxStartMaster",
                        "-hrxMasterPort", "7000"});
  EXPECT_TRUE(parsed.WebGl);
  EXPECT_EQ(parsed.MasterIp, "10.0.0.9");
  EXPECT_TRUE(parsed.StartMaster);
  EXPECT_EQ(parsed.MasterPort, 7000);
}

TEST(HrxArgsTest, TheProgramPathIsAnArgumentLikeAnyOther) {
  // The list is kept as the system gives it; a name in first place is still found.
  const HrxArgs parsed({"-hrxStartMaster"});
  EXPECT_TRUE(parsed.StartMaster);
  EXPECT_THAT(parsed.AllArgs(), ElementsAre("-hrxStartMaster"));
}

TEST(HrxArgsTest, ExtractValueGivesTheCallersDefaultForAnAbsentName) {
  const HrxArgs parsed({"/opt/korvane", "-custom", "x"});
  EXPECT_EQ(parsed.ExtractValue("-custom", "d"), "x");
  EXPECT_EQ(parsed.ExtractValue("-missing", "d"), "d");
  // The default may itself be empty, so a caller can tell an absent argument from one with a
  // value.
  EXPECT_EQ(parsed.ExtractValue("-missing", std::nullopt), std::nullopt);
  EXPECT_EQ(parsed.ExtractValueInt("-missing", 12), 12);
}

struct BadNumber {
  const char* text;
};

class HrxArgsBadNumberTest : public ::testing::TestWithParam<BadNumber> {};

TEST_P(HrxArgsBadNumberTest, KeepsTheDefaultAndSaysWhichArgumentIsWrong) {
  // The capture has to exist before the arguments are parsed, because the constructor is what
  // writes the error to the log.
  engine::LogCapture log;
  const std::string text = GetParam().text;
  // The bad text sits between two names so that the test can see whether parsing goes on after it.
  const HrxArgs parsed({"/opt/korvane", "-hrxMasterPort", text, "-hrxSpawnId", "4"});
  EXPECT_EQ(parsed.MasterPort, 5000);
  EXPECT_EQ(parsed.SpawnId, 4);  // the other arguments are still read
  ASSERT_THAT(parsed.Errors(), ::testing::SizeIs(1));
  const std::string expected =
      "Argument -hrxMasterPort needs a decimal 32-bit integer, got \"" + text + "\"; using 5000";
  EXPECT_EQ(parsed.Errors()[0], expected);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, expected));
  // The constructor turns a bad number into the default and a report, but a direct call throws,
  // even though a default was passed in. That default covers only a missing argument, not an
  // unreadable one.
  EXPECT_THROW(parsed.ExtractValueInt("-hrxMasterPort", 1), std::invalid_argument);
}

// 2147483648 and -2147483649 lie one step outside the 32-bit range. "0x1388" is 5000 in
// hexadecimal and is refused because only decimal is read, and spaces are not trimmed. An empty
// text is a value that was given, so it is an error and not an absence. "-hrxWebgl" shows that a
// name standing in the value's place is taken as the value.
INSTANTIATE_TEST_SUITE_P(Texts, HrxArgsBadNumberTest,
                         ::testing::Values(BadNumber{"abc"}, BadNumber{"50x"}, BadNumber{""}, BadNumber{"5000.5"},
                                           BadNumber{"0x1388"}, BadNumber{" 5000"}, BadNumber{"5000 "},
                                           BadNumber{"2147483648"}, BadNumber{"-2147483649"},
                                           BadNumber{"99999999999999999999"}, BadNumber{"-"}, BadNumber{"+"},
                                           BadNumber{"+-5"}, BadNumber{"-hrxWebgl"}));

TEST(HrxArgsTest, DecimalIntegersAcrossTheWholeRange) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // The lowest value is written as a subtraction because 2147483648 doesn't fit a 32-bit int
  // before the minus sign is applied. A plus sign and leading zeros are accepted, and "007" is 7,
  // not octal.
  for (const Case& c : {Case{"0", 0}, Case{"-1", -1}, Case{"+15", 15}, Case{"007", 7},
                        Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1}}) {
    const HrxArgs parsed({"/opt/korvane", "-hrxLobbyId", c.text});
    EXPECT_EQ(parsed.LobbyId, c.value) << c.text;
    EXPECT_THAT(parsed.Errors(), IsEmpty()) << c.text;
  }
}

TEST(HrxArgsTest, EverySeparateBadNumberIsReported) {
  engine::LogCapture log;
  const HrxArgs parsed({"/opt/korvane", "-hrxMachinePort", "x", "-hrxMaxProcesses", "many"});
  EXPECT_EQ(parsed.MachinePort, 5000);
  EXPECT_EQ(parsed.MaxProcesses, 0);
  // Errors come in the order in which the constructor reads the properties, and one bad number
  // doesn't hide the next.
  EXPECT_THAT(parsed.Errors(), ElementsAre(HasSubstr("-hrxMachinePort"), HasSubstr("-hrxMaxProcesses")));
}

TEST(HrxArgsTest, TheDefaultConstructorReadsTheWorldsCommandLine) {
  engine::testing::Driver d;
  // The command line is set before the object is made, since the values are read once, in the
  // constructor.
  engine::Application::SetCommandLineArgs({"/opt/korvane", "-hrxStartMaster", "-hrxMachinePort", "5100"});
  const HrxArgs parsed;
  EXPECT_TRUE(parsed.StartMaster);
  EXPECT_EQ(parsed.MachinePort, 5100);
  EXPECT_THAT(parsed.AllArgs(), ElementsAre("/opt/korvane", "-hrxStartMaster", "-hrxMachinePort", "5100"));
}

}  // namespace
}  // namespace Vessik::MasterServer
