// The master's settings file: where it is found, what it may hold, how a bad one is
// refused (without repeating its values), and the environment's overrides.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "masterserver/modules/master_settings.h"

namespace Vessik::MasterServer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks how MasterSettings::Load finds, reads and refuses settings, using a fixture that supplies
// both inputs besides the arguments: a temporary folder for settings files and a map that stands
// in for the process environment. A test writes JSON with Write, sets entries in env where it
// needs them, and calls Load with only the arguments of interest; the fixture adds the program
// name and the lookup. The outcome is either a settings object whose fields are compared or a
// MasterSettingsError. Since env is read during each Load, a test can change it between two calls
// and compare the results.
class MasterSettingsTest : public ::testing::Test {
 protected:
  MasterSettingsTest() {
    // The running test's name is already available while its fixture is being constructed. Having
    // it in the path keeps two tests of this fixture from sharing a folder when they run in
    // separate processes.
    folder = std::filesystem::temp_directory_path() /
             ("korvane-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder that already exists is no error here, so one left by an aborted run does not stop
    // the test.
    std::filesystem::create_directories(folder);
  }
  // Runs after a failed assertion too, so the written files go away whatever the result.
  ~MasterSettingsTest() override { std::filesystem::remove_all(folder); }

  // Returns the path as text, ready to be used as an argument or an environment value. A second
  // call with the same name replaces the earlier content; the case tables rely on that, while a
  // test that needs two files at once must give them different names.
  std::string Write(const std::string& text, const std::string& name = "master.json") {
    const auto path = folder / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // content is therefore on disk before the path is returned to a caller that loads it.
    std::ofstream(path) << text;
    return path.string();
  }
  // The lookup reads the live map through this, so it sees entries set after it was made and must
  // not outlive the fixture. A name that is not in the map gives no value, which is different from
  // a variable set to an empty text.
  MasterSettings::EnvironmentLookup Env() {
    return [this](std::string_view name) -> std::optional<std::string> {
      // The map's default comparison cannot search by string_view, hence the copy into a string.
      const auto found = env.find(std::string(name));
      return found == env.end() ? std::nullopt : std::optional(found->second);
    };
  }
  MasterSettings Load(std::vector<std::string> args) {
    // Takes the place of argv[0], so the test's own arguments start at the second position as they
    // do in a real command line.
    args.insert(args.begin(), "korvane");
    return MasterSettings::Load(HrxArgs(args), Env());
  }

  std::filesystem::path folder;
  std::map<std::string, std::string> env;
};

TEST_F(MasterSettingsTest, WithoutAFileEverythingHasItsDefaultAndNoSecret) {
  const std::string missing = (folder / "nowhere.json").string();
  // Covers both ways to have no file: none named, and one named that does not exist. A missing
  // file is not an error and gives the same defaults.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-hrxSettings", missing}}) {
    const MasterSettings settings = Load(args);
    EXPECT_FALSE(settings.fileFound);
    // The source tells the two cases apart: it is set as soon as a path was named, even though
    // nothing was found there.
    EXPECT_EQ(settings.source.has_value(), !args.empty());
    EXPECT_EQ(settings.bindAddress, "127.0.0.1");
    EXPECT_TRUE(settings.permissionKeys.empty());
    EXPECT_EQ(settings.passwordSalt, SecuritySettings::DefaultSalt);
    EXPECT_EQ(settings.smtp.password, "");
    EXPECT_EQ(settings.smtp.port, 587);
    EXPECT_EQ(settings.dbConnectionString, "");
    EXPECT_EQ(settings.dataFolder, "");
  }
}

TEST_F(MasterSettingsTest, FileNamedByArgumentOrEnvironmentFillsEveryKey) {
  const std::string path = Write(R"({
    "bindAddress": "0.0.0.0",
    "permissionKeys": [{"key": "spawner-secret", "level": 5}, {"key": "admin-secret", "level": 10}],
    "gameVersion": "1.4.2",
    "smtp": {"host": "mail.example.test", "port": 2525, "user": "mailer", "password": "pw",
             "from": "noreply@example.test", "displayName": "Korvane", "caFile": "/etc/ca.pem"},
    "dataFolder": "/var/lib/korvane",
    "dbConnectionString": "sqlite:/var/lib/korvane/master.db",
    "passwordSalt": "deployment-salt"
  })");
  const MasterSettings byArgument = Load({"-hrxSettings", path});
  // Set only after the first load, so byArgument can have found the file through its argument
  // alone and byEnvironment through the variable alone.
  env["KORVANE_MASTER_SETTINGS"] = path;
  const MasterSettings byEnvironment = Load({});
  for (const MasterSettings& s : {byArgument, byEnvironment}) {
    EXPECT_TRUE(s.fileFound);
    EXPECT_EQ(s.bindAddress, "0.0.0.0");
    // The entries must keep the order they have in the file, since vectors compare element by
    // element.
    EXPECT_EQ(s.permissionKeys, (std::vector<PermissionEntry>{{"spawner-secret", 5}, {"admin-secret", 10}}));
    EXPECT_EQ(s.gameVersion, "1.4.2");
    EXPECT_EQ(s.smtp.host, "mail.example.test");
    EXPECT_EQ(s.smtp.port, 2525);
    EXPECT_EQ(s.smtp.user, "mailer");
    EXPECT_EQ(s.smtp.password, "pw");
    EXPECT_EQ(s.smtp.from, "noreply@example.test");
    EXPECT_EQ(s.smtp.displayName, "Korvane");
    EXPECT_EQ(s.smtp.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.dataFolder, "/var/lib/korvane");
    EXPECT_EQ(s.dbConnectionString, "sqlite:/var/lib/korvane/master.db");
    // Read through Security() rather than the passwordSalt field, which shows that the salt from
    // the file also reaches the security settings built from it.
    EXPECT_EQ(s.Security().salt, "deployment-salt");
  }
}

TEST_F(MasterSettingsTest, LimitsHaveTheirDefaultsAndTheLimitsObjectSetsEach) {
  const MasterSettings defaults = Load({});
  const MasterLimits& d = defaults.limits;
  EXPECT_EQ(d.connections.connectionsPerAddress, 50);
  EXPECT_EQ(d.connections.anonymousTimeoutSeconds, 30);
  EXPECT_EQ(d.connections.messageBytesBeforeAdmission, 65536u);
  EXPECT_EQ(d.connections.messageBytes, 1048576u);
  EXPECT_EQ(d.connections.unsentBytesPerPeer, 4194304u);
  EXPECT_EQ(d.connections.unadmittedConnections, 1000);
  EXPECT_EQ(d.connections.disconnectGraceSeconds, 5);
  // 0: derived from connectionsPerAddress.
  EXPECT_EQ(d.connections.newConnectionsPerAddressBurst, 0);
  EXPECT_EQ(d.connections.newConnectionsPerAddressPerSecond, 0);
  EXPECT_EQ(d.connections.newConnectionsPerNetworkBurst, 0);
  EXPECT_EQ(d.connections.newConnectionsPerNetworkPerSecond, 0);
  EXPECT_EQ(d.lobbiesPerConnection, 4);
  EXPECT_EQ(d.lobbies, 1000);
  EXPECT_EQ(d.findGamesResults, 100);
  EXPECT_EQ(d.registrationsPerAddressPerHour, 20);
  EXPECT_EQ(d.registrationsPerNetworkPerHour, 100);
  EXPECT_EQ(d.failedSignInsPerAccount, 10);
  EXPECT_EQ(d.failedSignInsPerAddress, 50);
  EXPECT_EQ(d.failedSignInWindowSeconds, 900);
  EXPECT_EQ(d.mailQueueLimit, 100);
  EXPECT_EQ(defaults.passwordHashIterations, 1000);

  // Each value differs from the default checked above, so a key that is accepted but never stored
  // fails below. passwordHashIterations stands beside the limits object, not inside it. The two
  // fractional values, 2.5 and 0.5, show that the grace and the rates are not cut to whole
  // numbers.
  const MasterSettings set = Load({"-hrxSettings", Write(R"({"passwordHashIterations": 20000, "limits": {
    "connectionsPerAddress": 7, "anonymousTimeoutSeconds": 12, "messageBytesBeforeAdmission": 2048,
    "messageBytes": 8192, "unsentBytesPerPeer": 100000, "lobbiesPerConnection": 2, "lobbies": 30,
    "findGamesResults": 9, "registrationsPerAddressPerHour": 3, "registrationsPerNetworkPerHour": 8,
    "failedSignInsPerAccount": 4,
    "failedSignInsPerAddress": 5, "failedSignInWindowSeconds": 60, "mailQueueLimit": 6,
    "unadmittedConnections": 300, "disconnectGraceSeconds": 2.5, "newConnectionsPerAddressBurst": 40,
    "newConnectionsPerAddressPerSecond": 0.5, "newConnectionsPerNetworkBurst": 400,
    "newConnectionsPerNetworkPerSecond": 12}})")});
  const MasterLimits& l = set.limits;
  // These five values are positional: connectionsPerAddress, anonymousTimeoutSeconds,
  // messageBytesBeforeAdmission, messageBytes and unsentBytesPerPeer. Reordering those members
  // changes what this line means, so the remaining ones are set by name.
  ConnectionLimits connections{7, 12, 2048, 8192, 100000};
  connections.unadmittedConnections = 300;
  connections.disconnectGraceSeconds = 2.5;
  connections.newConnectionsPerAddressBurst = 40;
  connections.newConnectionsPerAddressPerSecond = 0.5;
  connections.newConnectionsPerNetworkBurst = 400;
  connections.newConnectionsPerNetworkPerSecond = 12;
  EXPECT_EQ(l.connections, connections);
  EXPECT_EQ(l.lobbiesPerConnection, 2);
  EXPECT_EQ(l.lobbies, 30);
  EXPECT_EQ(l.findGamesResults, 9);
  EXPECT_EQ(l.registrationsPerAddressPerHour, 3);
  EXPECT_EQ(l.registrationsPerNetworkPerHour, 8);
  EXPECT_EQ(l.failedSignInsPerAccount, 4);
  EXPECT_EQ(l.failedSignInsPerAddress, 5);
  EXPECT_EQ(l.failedSignInWindowSeconds, 60);
  EXPECT_EQ(l.mailQueueLimit, 6);
  EXPECT_EQ(set.passwordHashIterations, 20000);

  // A key left out keeps its default.
  const MasterSettings some = Load({"-hrxSettings", Write(R"({"limits": {"lobbies": 5}})", "some.json")});
  // Starts from the struct's own defaults and changes one member, so the comparison also covers
  // the limits that the file does not mention.
  MasterLimits expected;
  expected.lobbies = 5;
  EXPECT_EQ(some.limits, expected);
}

TEST_F(MasterSettingsTest, ArgumentWinsOverTheEnvironmentForTheFile) {
  // The two files need different names because they must exist at the same time; with the default
  // name the second Write would replace the first, and both sources would lead to the same text.
  env["KORVANE_MASTER_SETTINGS"] = Write(R"({"gameVersion": "from-env"})", "env.json");
  EXPECT_EQ(Load({"-hrxSettings", Write(R"({"gameVersion": "from-arg"})", "arg.json")}).gameVersion, "from-arg");
}

TEST_F(MasterSettingsTest, EnvironmentSecretsAndTheCommandLineOverrideTheFile) {
  const std::string path = Write(R"({"permissionKeys": [{"key": "file-key", "level": 1}],
    "smtp": {"password": "file-pw"}, "passwordSalt": "file-salt", "dbConnectionString": "sqlite:file.db"})");
  env["KORVANE_SMTP_PASSWORD"] = "env-pw";
  env["KORVANE_PASSWORD_SALT"] = "env-salt";
  env["KORVANE_DB_CONNECTION_STRING"] = "sqlite:env.db";
  // This variable holds a JSON list of the same shape as the file's permissionKeys, not a single
  // key.
  env["KORVANE_PERMISSION_KEYS"] = R"([{"key": "env-key", "level": 9}])";

  MasterSettings s = Load({"-hrxSettings", path});
  EXPECT_EQ(s.smtp.password, "env-pw");
  EXPECT_EQ(s.passwordSalt, "env-salt");
  EXPECT_EQ(s.dbConnectionString, "sqlite:env.db");
  // The list from the environment replaces the file's list and is not added to it: file-key is
  // gone.
  EXPECT_EQ(s.permissionKeys, (std::vector<PermissionEntry>{{"env-key", 9}}));

  // KORVANE_DB_CONNECTION_STRING is still set here, so this shows the full order for one value:
  // the file gives way to the environment, and the environment to the command line.
  s = Load({"-hrxSettings", path, "-hrxDbConnectionString", "postgresql://db.test/master"});
  EXPECT_EQ(s.dbConnectionString, "postgresql://db.test/master");

  // The file is still valid, so the refusal can only come from the variable. Its list must pass
  // the same rule against empty keys as the list in the file.
  env["KORVANE_PERMISSION_KEYS"] = R"([{"key": "", "level": 9}])";
  EXPECT_THROW(Load({"-hrxSettings", path}), MasterSettingsError);
}

TEST_F(MasterSettingsTest, MalformedFileIsRefusedWithItsReasonButNoValue) {
  // The reason is a fragment that the error text must contain, not the whole message, so the
  // wording around it may change.
  struct Case {
    const char* name;
    const char* text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"syntax", "{\n  \"passwordSalt\": \"hunter2-secret\",\n  oops\n}", "line 3, column 3"},
      {"not an object", R"(["hunter2-secret"])", "one JSON object"},
      {"unknown key", R"({"permisionKeys": [], "passwordSalt": "hunter2-secret"})", "unknown key \"permisionKeys\""},
      {"wrong type", R"({"gameVersion": 14, "passwordSalt": "hunter2-secret"})", "\"gameVersion\" must be a text"},
      {"unknown smtp key", R"({"smtp": {"pasword": "hunter2-secret"}})", "unknown key \"smtp.pasword\""},
      {"port out of range", R"({"smtp": {"port": 70000, "password": "hunter2-secret"}})",
       "\"smtp.port\" must be from 1 to 65535"},
      {"keys not a list", R"({"permissionKeys": {"hunter2-secret": 10}})", "\"permissionKeys\" must be a list"},
      {"empty key", R"({"permissionKeys": [{"key": "", "level": 10}]})", "\"permissionKeys[0].key\" must not be empty"},
      {"key without level", R"({"permissionKeys": [{"key": "hunter2-secret"}]})", "needs both \"key\" and \"level\""},
      {"level not whole", R"({"permissionKeys": [{"key": "hunter2-secret", "level": 1.5}]})",
       "\"permissionKeys[0].level\" must be a whole number"},
      {"level too big", R"({"permissionKeys": [{"key": "hunter2-secret", "level": 3000000000}]})",
       "\"permissionKeys[0].level\" must be from"},
      {"empty salt", R"({"passwordSalt": ""})", "\"passwordSalt\" must not be empty"},
      {"limits not an object", R"({"limits": 5, "passwordSalt": "hunter2-secret"})", "\"limits\" must be an object"},
      {"unknown limit", R"({"limits": {"lobbys": 3}, "passwordSalt": "hunter2-secret"})",
       "unknown key \"limits.lobbys\""},
      {"limit not whole", R"({"limits": {"anonymousTimeoutSeconds": "30"}})",
       "\"limits.anonymousTimeoutSeconds\" must be a whole number"},
      {"limit of zero", R"({"limits": {"connectionsPerAddress": 0}})",
       "\"limits.connectionsPerAddress\" must be from 1 to"},
      {"grace not a number", R"({"limits": {"disconnectGraceSeconds": "5"}})",
       "\"limits.disconnectGraceSeconds\" must be a number"},
      {"grace of zero", R"({"limits": {"disconnectGraceSeconds": 0}})",
       "\"limits.disconnectGraceSeconds\" must be from 0.1 to 600"},
      {"negative new-connection rate", R"({"limits": {"newConnectionsPerAddressPerSecond": -1}})",
       "\"limits.newConnectionsPerAddressPerSecond\" must be from 0 to 1000000"},
      {"network rate not a number", R"({"limits": {"newConnectionsPerNetworkPerSecond": true}})",
       "\"limits.newConnectionsPerNetworkPerSecond\" must be a number"},
      {"burst not whole", R"({"limits": {"newConnectionsPerAddressBurst": 2.5}})",
       "\"limits.newConnectionsPerAddressBurst\" must be a whole number"},
      {"negative network burst", R"({"limits": {"newConnectionsPerNetworkBurst": -3}})",
       "\"limits.newConnectionsPerNetworkBurst\" must be from 0 to"},
      {"message bound beyond the transport", R"({"limits": {"messageBytes": 40000000}})",
       "\"limits.messageBytes\" must be from 4096 to 33554432"},
      {"admission bound above the other",
       R"({"limits": {"messageBytesBeforeAdmission": 70000, "messageBytes": 65536}})",
       "\"limits.messageBytesBeforeAdmission\" must not be larger than \"limits.messageBytes\""},
      {"too few hash iterations", R"({"passwordHashIterations": 999})",
       "\"passwordHashIterations\" must be from 1000 to"},
      {"empty file", "", "not valid JSON"},
      {"unknown deployment", R"({"deployment": "hunter2-secret"})", "\"deployment\" must be \"game\" or \"framework\""},
      {"game deployment without content", R"({"deployment": "game"})",
       "a \"game\" deployment needs \"gameOps.contentFolder\""},
      {"game-server level of zero", R"({"gameServerPermissionLevel": 0})", "\"gameServerPermissionLevel\" must be from 1"},
      {"unknown transfer key", R"({"transfer": {"secret": "hunter2-secret"}})", "unknown key \"transfer.secret\""},
      {"target without a port", R"({"transfer": {"targetMaster": "hunter2-secret", "key": "hunter2-secret"}})",
       "\"transfer.targetMaster\" must be host:port"},
      {"link without certificates", R"({"transfer": {"listenPort": 7000, "key": "hunter2-secret"}})",
       "a transfer link needs \"transfer.certificateFile\""},
      {"negative compensation", R"({"transfer": {"diamondCompensation": -1, "key": "hunter2-secret"}})",
       "\"transfer.diamondCompensation\" must be from 0"},
  };
  for (const Case& c : cases) {
    // Each round overwrites the same master.json, so only the current case's text is ever loaded.
    const std::string path = Write(c.text);
    try {
      Load({"-hrxSettings", path});
      // Reached only when Load did not throw. The failure is recorded without leaving the loop, so
      // the cases after it still run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const MasterSettingsError& error) {
      const std::string message = error.what();
      // The message must name the file, so that an operator knows which one was refused.
      EXPECT_THAT(message, HasSubstr(path)) << c.name;
      EXPECT_THAT(message, HasSubstr(c.reason)) << c.name;
      // Looks for the start of the planted text only, so a message that repeats just a part of the
      // value, cut after hunter2, fails as well.
      EXPECT_THAT(message, Not(HasSubstr("hunter2"))) << c.name;
    }
  }
}

TEST_F(MasterSettingsTest, TheTransferObjectOffersTransfersOnlyWithATargetAndAKey) {
  EXPECT_FALSE(Load({}).gameOps.transfer.Offered());
  const std::string path = Write(R"({"transfer": {"sourceRegion": "SEA", "targetRegion": "EU",
    "targetMaster": "eu.example:7100", "diamondCompensation": 500, "key": "file-key", "listenPort": 7100,
    "certificateFile": "m.pem", "privateKeyFile": "m.key", "caFile": "ca.pem"}})");
  MasterSettings s = Load({"-hrxSettings", path});
  // Refers into s, so s must stay alive and unchanged while transfer is in use.
  const MasterTransferSettings& transfer = s.gameOps.transfer;
  EXPECT_TRUE(transfer.Offered());
  EXPECT_EQ(transfer.targetMaster, "eu.example:7100");
  EXPECT_EQ(transfer.diamondCompensation, 500);
  EXPECT_EQ(transfer.listenPort, 7100);
  EXPECT_EQ(transfer.listenAddress, "127.0.0.1");
  EXPECT_EQ(transfer.timeoutSeconds, 10);
  EXPECT_EQ(transfer.key, "file-key");
  // The variable is set after the first load, which is why the file's key was seen above. The next
  // load reads the same file again and must prefer the variable.
  env["KORVANE_TRANSFER_KEY"] = "env-key";
  EXPECT_EQ(Load({"-hrxSettings", path}).gameOps.transfer.key, "env-key");
}

TEST_F(MasterSettingsTest, TheGameServerLevelIsItsOwnSettingAndElseTheStrongestKeys) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t level;
  };
  // Without the setting, the level is the highest among the permission keys: 100 and 7 give 100,
  // and no keys at all give 1. With the setting, the keys no longer matter: 500 is the strongest
  // key in the last case, yet the result stays at the configured 100.
  const std::vector<Case> cases = {
      {"no keys", "{}", 1},
      {"strongest key", R"({"permissionKeys": [{"key": "a-key", "level": 100}, {"key": "b-key", "level": 7}]})", 100},
      // An operator key above the game servers' leaves their level where the setting puts it.
      {"set apart from an operator key",
       R"({"permissionKeys": [{"key": "a-key", "level": 100}, {"key": "op-key", "level": 500}],
           "gameServerPermissionLevel": 100})",
       100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load({"-hrxSettings", Write(c.text)}).GameServerPermissionLevel(), c.level) << c.name;
  }
  // The content folder has to be given here, because a game deployment without one is refused, as
  // the table of malformed files shows.
  const MasterSettings game = Load({"-hrxSettings", Write(R"({"deployment": "game", "gameOps": {"contentFolder": "data"}})")});
  EXPECT_TRUE(game.IsGameDeployment());
  EXPECT_FALSE(Load({}).IsGameDeployment());
}

TEST_F(MasterSettingsTest, SettingsArgumentWithoutAPathOrAFolderIsRefused) {
  // The option is the last argument, so there is no path after it. That is an error and does not
  // fall back to the defaults.
  EXPECT_THROW(Load({"-hrxSettings"}), MasterSettingsError);
  // A path that exists but is a folder is refused, unlike a path where nothing exists, which
  // merely gives the defaults.
  EXPECT_THROW(Load({"-hrxSettings", folder.string()}), MasterSettingsError);
}

}  // namespace
}  // namespace Vessik::MasterServer
