/*
 * Builds the master's settings from a JSON file, environment variables and the command line. Load
 * finds the file, hands its text to Parse and then lays the overrides on top, so a later source
 * replaces an earlier one. Parse walks the document section by section through Reader, whose
 * helpers write into a settings object already holding its defaults; an absent key therefore keeps
 * its default. The first problem found ends the work with a MasterSettingsError that names the
 * source and the key.
 */
#include "masterserver/modules/master_settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace Vessik::MasterServer {

namespace {

using nlohmann::json;

// Every reader below reports a key by its path ("smtp.port"), never the value found there.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // Never returns, so the code after a failed check may rely on the condition having held.
  [[noreturn]] void Fail(const std::string& what) const { throw MasterSettingsError(source_ + ": " + what); }

  // The path carries its own trailing dot: path "smtp." with key "prot" reports "smtp.prot".
  // Refusing unknown keys makes a misspelled setting stop the load instead of quietly leaving the
  // default in force.
  void OnlyKeys(const json& object, const std::string& path, const std::set<std::string>& allowed) const {
    for (const auto& [key, value] : object.items()) {
      (void)value;
      if (!allowed.contains(key)) Fail("unknown key \"" + path + key + "\"");
    }
  }
  // An absent key leaves `out` untouched, while a present empty text overwrites it. Callers that
  // need a value check for empty afterwards.
  void Text(const json& object, const std::string& path, const char* key, std::string& out) const {
    const auto found = object.find(key);
    if (found == object.end()) return;
    if (!found->is_string()) Fail("\"" + path + key + "\" must be a text");
    out = found->get<std::string>();
  }
  std::int64_t Integer(const json& value, const std::string& name, std::int64_t min, std::int64_t max) const {
    // A number written with a fraction or exponent, such as 5.0, is parsed as floating point and
    // refused here even though its value is whole.
    if (!value.is_number_integer()) Fail("\"" + name + "\" must be a whole number");
    const bool negative = value.is_number_unsigned() ? false : value.get<std::int64_t>() < 0;
    // The parser stores non-negative numbers as unsigned, and converting one above the int64
    // maximum would wrap. Without this test 18446744073709551615 would become -1 and pass wherever
    // the range admits -1, as it does for permission levels.
    if (!negative && value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      Fail("\"" + name + "\" is out of range");
    const std::int64_t number = value.get<std::int64_t>();
    if (number < min || number > max)
      Fail("\"" + name + "\" must be from " + std::to_string(min) + " to " + std::to_string(max));
    return number;
  }

  // Whole numbers are accepted too, so 5 and 5.0 both read as 5.
  double Number(const json& value, const std::string& name, double min, double max) const {
    if (!value.is_number()) Fail("\"" + name + "\" must be a number");
    const double number = value.get<double>();
    // Also refuses what is not a finite number.
    if (!(number >= min && number <= max)) {
      // Whole bounds print without decimals and the rest go through a stream, so a range reads
      // "from 0.1 to 600" where std::to_string on the doubles would give "0.100000" and
      // "600.000000".
      const auto text = [](double bound) {
        if (bound == static_cast<double>(static_cast<std::int64_t>(bound))) return std::to_string(static_cast<std::int64_t>(bound));
        std::ostringstream out;
        out << bound;
        return out.str();
      };
      Fail("\"" + name + "\" must be from " + text(min) + " to " + text(max));
    }
    return number;
  }

  // Serves both the settings file and the environment variable. Entries keep their order, and
  // repeated keys are neither merged nor refused.
  std::vector<PermissionEntry> PermissionKeys(const json& list, const std::string& name) const {
    if (!list.is_array()) Fail("\"" + name + "\" must be a list of {\"key\", \"level\"} objects");
    std::vector<PermissionEntry> entries;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string item = name + "[" + std::to_string(i) + "]";
      const json& entry = list[i];
      if (!entry.is_object()) Fail("\"" + item + "\" must be an object with \"key\" and \"level\"");
      OnlyKeys(entry, item + ".", {"key", "level"});
      // Text passes over a missing key in silence, and operator[] on a const object requires the
      // key to exist, so presence has to be settled before either is used.
      if (!entry.contains("key") || !entry.contains("level")) Fail("\"" + item + "\" needs both \"key\" and \"level\"");
      PermissionEntry parsed;
      Text(entry, item + ".", "key", parsed.Key);
      // An empty key would match the empty request, which every peer may send.
      if (parsed.Key.empty()) Fail("\"" + item + ".key\" must not be empty");
      // Integer has already held the value to the int32 range, so the cast loses nothing.
      parsed.PermissionLevel = static_cast<std::int32_t>(Integer(entry["level"], item + ".level",
                                                                 std::numeric_limits<std::int32_t>::min(),
                                                                 std::numeric_limits<std::int32_t>::max()));
      entries.push_back(std::move(parsed));
    }
    return entries;
  }

  // The "limits" object: each key a whole number within its range.
  MasterLimits Limits(const json& object) const {
    if (!object.is_object()) Fail("\"limits\" must be an object");
    MasterLimits limits;
    ConnectionLimits& host = limits.connections;
    // The upper bound for fields stored as int32: a larger value would not survive the cast in
    // `count`.
    constexpr std::int64_t kMany = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMessageBound = std::int64_t{32} * 1024 * 1024;
    struct Key {
      const char* name;
      std::int64_t min;
      std::int64_t max;
      std::function<void(std::int64_t)> set;
    };
    // These setters keep references to fields of the local `limits`, so the table built from them
    // must not outlive this call. Each range in the table has to fit the type of its field,
    // because the casts check nothing.
    const auto count = [](std::int32_t& field) { return [&field](std::int64_t v) { field = static_cast<std::int32_t>(v); }; };
    const auto bytes = [](std::size_t& field) { return [&field](std::int64_t v) { field = static_cast<std::size_t>(v); }; };
    // Adding a whole-number limit takes one row here: the allowed names, the range check and the
    // assignment all come from the table. The largest window, 31 * 86400 = 2678400 seconds, still
    // fits an int32.
    const std::vector<Key> keys = {
        {"connectionsPerAddress", 1, kMany, count(host.connectionsPerAddress)},
        {"anonymousTimeoutSeconds", 1, 86400, [&](std::int64_t v) { host.anonymousTimeoutSeconds = static_cast<double>(v); }},
        {"messageBytesBeforeAdmission", 1024, kMessageBound, bytes(host.messageBytesBeforeAdmission)},
        {"messageBytes", 4096, kMessageBound, bytes(host.messageBytes)},
        {"unsentBytesPerPeer", 65536, std::int64_t{1} << 30, bytes(host.unsentBytesPerPeer)},
        {"unsentBytes", 1 << 20, std::int64_t{1} << 40, bytes(host.unsentBytes)},
        {"unadmittedConnections", 1, kMany, count(host.unadmittedConnections)},
        {"newConnectionsPerAddressBurst", 0, kMany, count(host.newConnectionsPerAddressBurst)},
        {"newConnectionsPerNetworkBurst", 0, kMany, count(host.newConnectionsPerNetworkBurst)},
        {"lobbiesPerConnection", 1, 1000, count(limits.lobbiesPerConnection)},
        {"lobbies", 1, kMany, count(limits.lobbies)},
        {"findGamesResults", 1, kMany, count(limits.findGamesResults)},
        {"registrationsPerAddressPerHour", 1, kMany, count(limits.registrationsPerAddressPerHour)},
        {"registrationsPerNetworkPerHour", 1, kMany, count(limits.registrationsPerNetworkPerHour)},
        {"failedSignInsPerAccount", 1, kMany, count(limits.failedSignInsPerAccount)},
        {"failedSignInsPerAddress", 1, kMany, count(limits.failedSignInsPerAddress)},
        {"failedSignInWindowSeconds", 1, 31 * 86400, count(limits.failedSignInWindowSeconds)},
        {"mailQueueLimit", 1, kMany, count(limits.mailQueueLimit)},
    };
    // Keys that take a fraction. 0 for the new-connection allowances: derived from
    // connectionsPerAddress.
    struct Fraction {
      const char* name;
      double min;
      double max;
      double& value;
    };
    const Fraction fractions[] = {
        {"disconnectGraceSeconds", 0.1, 600, host.disconnectGraceSeconds},
        {"newConnectionsPerAddressPerSecond", 0, 1e6, host.newConnectionsPerAddressPerSecond},
        {"newConnectionsPerNetworkPerSecond", 0, 1e6, host.newConnectionsPerNetworkPerSecond},
    };
    // The permitted names are gathered from both tables, so a row added to either is accepted
    // without a separate list to keep in step.
    std::set<std::string> names;
    for (const Key& key : keys) names.insert(key.name);
    for (const Fraction& fraction : fractions) names.insert(fraction.name);
    OnlyKeys(object, "limits.", names);
    for (const Key& key : keys) {
      if (const auto found = object.find(key.name); found != object.end())
        key.set(Integer(*found, std::string("limits.") + key.name, key.min, key.max));
    }
    for (const Fraction& fraction : fractions) {
      if (const auto found = object.find(fraction.name); found != object.end())
        fraction.value = Number(*found, std::string("limits.") + fraction.name, fraction.min, fraction.max);
    }
    // Compared only after both tables are applied, since either side may be a default. A file that
    // lowers messageBytes alone can fail here if the default for messages before admission is
    // larger.
    if (host.messageBytesBeforeAdmission > host.messageBytes)
      Fail("\"limits.messageBytesBeforeAdmission\" must not be larger than \"limits.messageBytes\"");
    return limits;
  }

  // Parses without letting the library's message through: it quotes the text near the
  // error, which may be a secret.
  json Document(std::string_view text) const {
    try {
      return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
      std::size_t line = 1;
      std::size_t column = 1;
      const std::size_t end = std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
      for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      Fail("not valid JSON (syntax error at line " + std::to_string(line) + ", column " + std::to_string(column) +
           ")");
    }
  }

 private:
  std::string source_;
};

}  // namespace

// Works on the text alone: no environment or command line is consulted, and `source` and
// `fileFound` are left for Load to fill in.
MasterSettings MasterSettings::Parse(std::string_view text, std::string_view sourceName) {
  const Reader reader{std::string(sourceName)};
  const json document = reader.Document(text);
  if (!document.is_object()) reader.Fail("the settings must be one JSON object");
  // A key read further down must also stand in this list, or the document is refused before the
  // key is reached.
  reader.OnlyKeys(document, "",
                  {"bindAddress", "permissionKeys", "gameVersion", "smtp", "dataFolder", "dbConnectionString",
                   "passwordSalt", "limits", "passwordHashIterations", "gameOps", "deployment",
                   "gameServerPermissionLevel", "transfer"});

  MasterSettings settings;
  reader.Text(document, "", "bindAddress", settings.bindAddress);
  if (settings.bindAddress.empty()) reader.Fail("\"bindAddress\" must not be empty");
  if (document.contains("permissionKeys"))
    settings.permissionKeys = reader.PermissionKeys(document["permissionKeys"], "permissionKeys");
  reader.Text(document, "", "gameVersion", settings.gameVersion);
  reader.Text(document, "", "dataFolder", settings.dataFolder);
  reader.Text(document, "", "dbConnectionString", settings.dbConnectionString);
  reader.Text(document, "", "passwordSalt", settings.passwordSalt);
  // Load applies the environment's salt only after Parse returns, so an empty text written in the
  // file fails even when the variable is set.
  if (settings.passwordSalt.empty()) reader.Fail("\"passwordSalt\" must not be empty");
  if (const auto limits = document.find("limits"); limits != document.end()) settings.limits = reader.Limits(*limits);
  if (const auto iterations = document.find("passwordHashIterations"); iterations != document.end())
    settings.passwordHashIterations =
        static_cast<std::int32_t>(reader.Integer(*iterations, "passwordHashIterations", 1000, 10000000));

  if (const auto gameOps = document.find("gameOps"); gameOps != document.end()) {
    if (!gameOps->is_object()) reader.Fail("\"gameOps\" must be an object");
    reader.OnlyKeys(*gameOps, "gameOps.",
                    {"contentFolder", "requestsPerSecond", "requestBurst", "reportIntervalSeconds", "offlineWorkers"});
    MasterGameOpsSettings& out = settings.gameOps;
    reader.Text(*gameOps, "gameOps.", "contentFolder", out.contentFolder);
    // Each row binds a reference straight to its field in `out`, so the loop below writes into
    // `settings`. The upper bounds all fit an int32, and only the report interval accepts 0.
    const struct {
      const char* name;
      std::int64_t min, max;
      std::int32_t& value;
    } numbers[] = {
        {"requestsPerSecond", 1, 100000, out.requestsPerSecond},
        {"requestBurst", 1, 1000000, out.requestBurst},
        {"reportIntervalSeconds", 0, 86400, out.reportIntervalSeconds},
        {"offlineWorkers", 1, 64, out.offlineWorkers},
    };
    for (const auto& number : numbers) {
      if (const auto found = gameOps->find(number.name); found != gameOps->end())
        number.value = static_cast<std::int32_t>(
            reader.Integer(*found, std::string("gameOps.") + number.name, number.min, number.max));
    }
  }

  if (const auto transfer = document.find("transfer"); transfer != document.end()) {
    if (!transfer->is_object()) reader.Fail("\"transfer\" must be an object");
    reader.OnlyKeys(*transfer, "transfer.",
                    {"sourceRegion", "targetRegion", "targetMaster", "diamondCompensation", "key", "listenPort", "listenAddress",
                     "certificateFile", "privateKeyFile", "caFile", "timeoutSeconds"});
    // "transfer" is a section of its own in the document, but its values are stored inside
    // gameOps.
    MasterTransferSettings& out = settings.gameOps.transfer;
    // The first pair spells out its type so that the list's element type can be deduced; the
    // others are converted to it.
    for (const auto& [name, field] : {std::pair<const char*, std::string*>{"sourceRegion", &out.sourceRegion},
                                      {"targetRegion", &out.targetRegion},
                                      {"targetMaster", &out.targetMaster},
                                      {"key", &out.key},
                                      {"listenAddress", &out.listenAddress},
                                      {"certificateFile", &out.certificateFile},
                                      {"privateKeyFile", &out.privateKeyFile},
                                      {"caFile", &out.caFile}})
      reader.Text(*transfer, "transfer.", name, *field);
    if (const auto found = transfer->find("diamondCompensation"); found != transfer->end())
      out.diamondCompensation = static_cast<std::int32_t>(
          reader.Integer(*found, "transfer.diamondCompensation", 0, std::numeric_limits<std::int32_t>::max()));
    if (const auto found = transfer->find("listenPort"); found != transfer->end())
      out.listenPort = static_cast<std::int32_t>(reader.Integer(*found, "transfer.listenPort", 0, 65535));
    if (const auto found = transfer->find("timeoutSeconds"); found != transfer->end())
      out.timeoutSeconds = static_cast<std::int32_t>(reader.Integer(*found, "transfer.timeoutSeconds", 1, 600));
    // Only the presence of a colon is tested; neither the host nor the port is examined here.
    if (!out.targetMaster.empty() && out.targetMaster.rfind(':') == std::string::npos)
      reader.Fail("\"transfer.targetMaster\" must be host:port");
    // A link exists when this master connects out, listens, or both, and port 0 counts as not
    // listening. A section with only "listenPort": 7000 needs all three files, while one with only
    // "diamondCompensation" needs none, provided the defaults name no target or port.
    const bool tls = !out.targetMaster.empty() || out.listenPort != 0;
    if (tls && (out.certificateFile.empty() || out.privateKeyFile.empty() || out.caFile.empty()))
      reader.Fail("a transfer link needs \"transfer.certificateFile\", \"transfer.privateKeyFile\" and "
                  "\"transfer.caFile\"");
  }

  reader.Text(document, "", "deployment", settings.deployment);
  if (!settings.deployment.empty() && settings.deployment != "game" && settings.deployment != "framework")
    reader.Fail("\"deployment\" must be \"game\" or \"framework\"");
  // Has to follow the reading of both "gameOps" and "deployment". It stands outside the gameOps
  // block so that a game deployment lacking that section altogether is caught as well.
  if (settings.IsGameDeployment() && settings.gameOps.contentFolder.empty())
    reader.Fail("a \"game\" deployment needs \"gameOps.contentFolder\"");
  // Left unset when absent, which is what makes GameServerPermissionLevel() work the level out
  // from the permission keys.
  if (const auto level = document.find("gameServerPermissionLevel"); level != document.end())
    settings.gameServerPermissionLevel = static_cast<std::int32_t>(
        reader.Integer(*level, "gameServerPermissionLevel", 1, std::numeric_limits<std::int32_t>::max()));

  if (const auto smtp = document.find("smtp"); smtp != document.end()) {
    if (!smtp->is_object()) reader.Fail("\"smtp\" must be an object");
    reader.OnlyKeys(*smtp, "smtp.", {"host", "port", "user", "password", "from", "displayName", "caFile"});
    MasterSmtpSettings& out = settings.smtp;
    reader.Text(*smtp, "smtp.", "host", out.host);
    if (smtp->contains("port")) out.port = static_cast<std::int32_t>(reader.Integer((*smtp)["port"], "smtp.port", 1, 65535));
    reader.Text(*smtp, "smtp.", "user", out.user);
    reader.Text(*smtp, "smtp.", "password", out.password);
    reader.Text(*smtp, "smtp.", "from", out.from);
    reader.Text(*smtp, "smtp.", "displayName", out.displayName);
    reader.Text(*smtp, "smtp.", "caFile", out.caFile);
  }
  return settings;
}

// An explicit setting wins; otherwise the answer is the highest level among the keys, but at least
// 1. Levels 5 and 20 give 20, while no keys, or only levels below 1, give 1. It is computed on
// each call, so it follows a key list replaced by the environment.
std::int32_t MasterSettings::GameServerPermissionLevel() const {
  if (gameServerPermissionLevel) return *gameServerPermissionLevel;
  std::int32_t level = 1;
  for (const PermissionEntry& entry : permissionKeys) level = std::max(level, entry.PermissionLevel);
  return level;
}

std::optional<std::string> MasterSettings::ProcessEnvironment(std::string_view name) {
  // The name is copied into a string because getenv needs a terminating null, which a string_view
  // does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  // A variable that is set but empty counts as not set, so it cannot blank out a value from the
  // file.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> MasterSettings::SettingsPath(const HrxArgs& args,
                                                                  const EnvironmentLookup& environment) {
  // The argument takes precedence over the variable. Given without a path it is an error, not a
  // reason to fall back, so a slip on the command line cannot start the master on other settings.
  if (args.IsProvided(SettingsArgument)) {
    const std::optional<std::string> path = args.ExtractValue(SettingsArgument, std::nullopt);
    if (!path || path->empty())
      throw MasterSettingsError(std::string(SettingsArgument) + " needs the path of a settings file after it");
    return std::filesystem::path(*path);
  }
  if (std::optional<std::string> path = environment(SettingsVariable)) return std::filesystem::path(*path);
  return std::nullopt;
}

// Precedence rises from defaults through the file and the environment to the command line. A path
// that leads to no file is not an error: the defaults stand, fileFound is not set, and `source`
// still records where the file was looked for.
MasterSettings MasterSettings::Load(const HrxArgs& args, const EnvironmentLookup& environment) {
  MasterSettings settings;
  const std::optional<std::filesystem::path> path = SettingsPath(args, environment);
  if (path) {
    std::error_code error;
    // The overload taking an error code does not throw; a lookup that fails yields false and is
    // handled like a missing file.
    const bool exists = std::filesystem::exists(*path, error);
    if (exists) {
      if (std::filesystem::is_directory(*path, error))
        throw MasterSettingsError(path->string() + ": is a folder, not a settings file");
      std::ifstream file(*path, std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      // A file that could not be opened has its fail bit set without end-of-file, which is the
      // case caught here. An empty file gets through and is then refused by Parse as invalid JSON.
      if (!file && !file.eof()) throw MasterSettingsError(path->string() + ": cannot be read");
      // Parse's result replaces the whole object, so fileFound and `source` must be set after this
      // assignment or they would be lost.
      settings = Parse(text.str(), path->string());
      settings.fileFound = true;
    }
    settings.source = *path;
  }

  if (auto value = environment(SmtpPasswordVariable)) settings.smtp.password = *value;
  if (auto value = environment(PasswordSaltVariable)) settings.passwordSalt = *value;
  if (auto value = environment(DbConnectionStringVariable)) settings.dbConnectionString = *value;
  if (auto value = environment(TransferKeyVariable)) settings.gameOps.transfer.key = *value;
  // The variable holds the JSON list itself, not an object around it, and it replaces the file's
  // keys instead of adding to them. This Reader is named after the variable, so an error points
  // there and not at the file.
  if (auto value = environment(PermissionKeysVariable)) {
    const Reader variable{std::string(PermissionKeysVariable)};
    settings.permissionKeys = variable.PermissionKeys(variable.Document(*value), "permissionKeys");
  }

  // Applied last, so it beats both the file and the environment. If the option was given but holds
  // no value, the earlier connection string stays.
  if (args.IsProvided(HrxArgNames::DbConnectionString) && args.DbConnectionString)
    settings.dbConnectionString = *args.DbConnectionString;
  return settings;
}

}  // namespace Vessik::MasterServer
