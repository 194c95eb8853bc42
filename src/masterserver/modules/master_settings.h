#pragma once
// The master server's deployment settings: one JSON file outside the content, named by
// "-hrxSettings <path>" or, without that argument, by the environment variable
// KORVANE_MASTER_SETTINGS. Secrets may instead come from environment variables, which
// override the file. README.md ("Master server settings") documents every key.
//
// No secret is built in: without a file there are no permission keys, no SMTP credentials
// and the salt every build ships with. Neither the loader nor its errors ever repeat a
// value from the file or the environment, so a settings error can be logged safely.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/modules/security_settings.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/server_behaviour.h"

namespace Vessik::MasterServer {

// A settings file that cannot be read or does not have the expected form. The message names
// the file and the key (or the line and column of a syntax error), never a value.
class MasterSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MasterSmtpSettings {
  std::string host;
  std::int32_t port = 587;
  std::string user;
  std::string password;  // secret
  std::string from;
  std::string displayName = "Awesome Game";
  // A PEM file of the authorities to trust instead of the system's; empty for the system's.
  std::string caFile;
};

// What one client may cost the master, and the accounts module's bounds (held here for it).
struct MasterLimits {
  // The host's: connections per source address, the time to be admitted, message sizes
  // before and after admission, unsent bytes per peer.
  ConnectionLimits connections;
  // Lobbies one connection has made that nobody has joined yet, and lobbies in all.
  std::int32_t lobbiesPerConnection = 4;
  std::int32_t lobbies = 1000;
  // Games in one FindGames answer.
  std::int32_t findGamesResults = 100;
  std::int32_t registrationsPerAddressPerHour = 20;
  std::int32_t registrationsPerNetworkPerHour = 100;
  std::int32_t failedSignInsPerAccount = 10;
  std::int32_t failedSignInsPerAddress = 50;
  std::int32_t failedSignInWindowSeconds = 900;
  std::int32_t mailQueueLimit = 100;
  friend bool operator==(const MasterLimits&, const MasterLimits&) = default;
};

// The "transfer" object: moving accounts between the masters of two regions. A retiring
// (source) master names its target; a target master listens for its sources. Both sides
// share `key` and prove themselves to each other with certificates of one authority.
struct MasterTransferSettings {
  // This master's region, and the region and transfer address ("host:port") of the master
  // its players may move to; a master with a target and a key offers transfers.
  std::string sourceRegion;
  std::string targetRegion;
  std::string targetMaster;
  // Diamonds the moved account gets on the target.
  std::int32_t diamondCompensation = 0;
  // The shared transfer key. Secret.
  std::string key;
  // The port this master takes transfers on from its sources (0: none).
  std::int32_t listenPort = 0;
  std::string listenAddress = "127.0.0.1";
  // PEM files: this master's certificate and private key, and the authority that signed
  // the peer master's certificate.
  std::string certificateFile;
  std::string privateKeyFile;
  std::string caFile;
  // Seconds one exchange with the peer master may take.
  std::int32_t timeoutSeconds = 10;
  bool Offered() const { return !targetMaster.empty() && !targetRegion.empty() && !key.empty(); }
  friend bool operator==(const MasterTransferSettings&, const MasterTransferSettings&) = default;
};

// The "gameOps" object: the game's own operations (codes 5000 and up).
struct MasterGameOpsSettings {
  // The data folder of the game's content; empty: the master serves no game operations.
  std::string contentFolder;
  // Requests one peer may make, per second and in a burst.
  std::int32_t requestsPerSecond = 10;
  std::int32_t requestBurst = 30;
  // Seconds between two reports (5028) of one peer.
  std::int32_t reportIntervalSeconds = 30;
  // Threads for the game operations' work (the key keeps its older name): each user's work
  // runs in order on a strand of the name, different users' side by side.
  std::int32_t offlineWorkers = 4;
  // Read from the top-level "transfer" object.
  MasterTransferSettings transfer;
  friend bool operator==(const MasterGameOpsSettings&, const MasterGameOpsSettings&) = default;
};

struct MasterSettings {
  static constexpr std::string_view SettingsArgument = "-hrxSettings";
  static constexpr std::string_view SettingsVariable = "KORVANE_MASTER_SETTINGS";
  static constexpr std::string_view SmtpPasswordVariable = "KORVANE_SMTP_PASSWORD";
  static constexpr std::string_view PasswordSaltVariable = "KORVANE_PASSWORD_SALT";
  static constexpr std::string_view DbConnectionStringVariable = "KORVANE_DB_CONNECTION_STRING";
  static constexpr std::string_view PermissionKeysVariable = "KORVANE_PERMISSION_KEYS";
  static constexpr std::string_view TransferKeyVariable = "KORVANE_TRANSFER_KEY";

  // The address the master listens on; "0.0.0.0" for every interface.
  std::string bindAddress = "127.0.0.1";
  // Keys a connection may present (operation 32002) and the level each grants. Secret.
  std::vector<PermissionEntry> permissionKeys;
  // The version that sign-in requests are compared with.
  std::string gameVersion;
  MasterSmtpSettings smtp;
  // Where the master keeps its files (the embedded database); empty: the engine's
  // per-user data folder.
  std::string dataFolder;
  // "sqlite:<path>" or "postgresql://..."; empty: SQLite under the data folder. May hold a
  // password, so treated as a secret.
  std::string dbConnectionString;
  // Salts the key derivation of encrypted payloads; clients must use the same. Secret.
  std::string passwordSalt = std::string(SecuritySettings::DefaultSalt);
  // The "limits" object.
  MasterLimits limits;
  // Key-derivation rounds of the password hashes made from now on.
  std::int32_t passwordHashIterations = 1000;
  MasterGameOpsSettings gameOps;
  // What kind of master this is: "game" serves the game's own operations and will not start
  // without `gameOps.contentFolder`; "framework" serves them only when a content folder is
  // given. Empty (the key absent) is "framework".
  std::string deployment;
  // The level a key must grant for the game-server rights (spawners, rooms, peer lookups,
  // any profile). None: that of the strongest key, so a stronger operator key raises it;
  // a deployment with operator keys sets it.
  std::optional<std::int32_t> gameServerPermissionLevel;

  // The level of the game-server rights under these settings, at least 1.
  std::int32_t GameServerPermissionLevel() const;
  bool IsGameDeployment() const { return deployment == "game"; }

  // The file the settings came from; none when no file was named or the named file did
  // not exist (the defaults then apply).
  std::optional<std::filesystem::path> source;
  bool fileFound = false;

  SecuritySettings Security() const { return SecuritySettings{passwordSalt}; }

  // Reads the settings text. `sourceName` names it in errors.
  static MasterSettings Parse(std::string_view json, std::string_view sourceName);

  // Looks up an environment variable; none when it is unset or empty.
  using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
  static std::optional<std::string> ProcessEnvironment(std::string_view name);

  // The named file: the argument, else the environment variable; none when neither is set.
  static std::optional<std::filesystem::path> SettingsPath(const HrxArgs& args, const EnvironmentLookup& environment);

  // The whole set-up: the named file (a missing one gives the defaults), then the
  // environment's secrets, then "-hrxDbConnectionString". Throws MasterSettingsError.
  static MasterSettings Load(const HrxArgs& args, const EnvironmentLookup& environment = ProcessEnvironment);
};

}  // namespace Vessik::MasterServer
