#pragma once
// The framework's command line: one property per argument, read once when the object is
// made. Names are case-sensitive; a value is the argument right after the first occurrence
// of its name; an absent name, or a name with nothing after it, gives the default.
//
// A number that is not a decimal 32-bit integer does not stop the process by itself: the
// property keeps its default, the error is written to the engine error log and kept in
// Errors(), so the start-up code can refuse to run with a clear message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::MasterServer {

struct HrxArgNames {
  static constexpr std::string_view StartMaster = "-hrxStartMaster";
  static constexpr std::string_view StartSpawner = "-hrxStartSpawner";
  static constexpr std::string_view MasterPort = "-hrxMasterPort";
  static constexpr std::string_view MachinePort = "-hrxMachinePort";
  static constexpr std::string_view MasterIp = "-hrxMasterIp";
  static constexpr std::string_view MachineIp = "-hrxMachineIp";
  static constexpr std::string_view DestroyUi = "-hrxDestroyUi";
  static constexpr std::string_view SpawnerId = "-hrxSpawnerId";
  static constexpr std::string_view SpawnId = "-hrxSpawnId";
  static constexpr std::string_view AssignedPort = "-hrxAssignedPort";
  static constexpr std::string_view SpawnCode = "-hrxSpawnCode";
  static constexpr std::string_view ExecutablePath = "-hrxExe";
  static constexpr std::string_view DontSpawnInBatchmode = "-hrxDontSpawnInBatchmode";
  static constexpr std::string_view DontSilentCrash = "-hrxDontSilentCrash";
  static constexpr std::string_view MaxProcesses = "-hrxMaxProcesses";
  static constexpr std::string_view LoadScene = "-hrxLoadScene";
  static constexpr std::string_view DbConnectionString = "-hrxDbConnectionString";
  static constexpr std::string_view DbName = "-hrxDbName";
  static constexpr std::string_view LobbyId = "-hrxLobbyId";
  static constexpr std::string_view WebGl = "-hrxWebgl";
};

class HrxArgs {
 public:
  // The current world's command line (engine::Application), program path first.
  HrxArgs();
  explicit HrxArgs(std::vector<std::string> args);

  const std::vector<std::string>& AllArgs() const { return args_; }
  HrxArgNames Names;

  bool StartMaster = false;
  std::int32_t MasterPort = 5000;
  std::int32_t MachinePort = 5000;
  std::optional<std::string> MasterIp;
  std::optional<std::string> MachineIp;
  bool DestroyUi = false;
  std::int32_t SpawnerId = -1;
  std::int32_t SpawnId = -1;
  std::int32_t AssignedPort = -1;
  std::optional<std::string> SpawnCode;
  std::optional<std::string> ExecutablePath;
  bool DontSpawnInBatchmode = false;
  bool DontSilentCrash = false;
  std::int32_t MaxProcesses = 0;
  std::optional<std::string> LoadScene;
  std::optional<std::string> DbConnectionString;
  std::optional<std::string> DbName;
  std::int32_t LobbyId = -1;
  bool WebGl = false;

  // One line per numeric argument that could not be read; empty when all were fine.
  const std::vector<std::string>& Errors() const { return errors_; }

  bool IsProvided(std::string_view name) const;
  std::optional<std::string> ExtractValue(std::string_view name, std::optional<std::string> defaultValue) const;
  // Throws std::invalid_argument, naming the argument and its text, when the value is not
  // a decimal 32-bit integer.
  std::int32_t ExtractValueInt(std::string_view name, std::int32_t defaultValue) const;

  // Strict decimal 32-bit integer (an optional sign, then digits, nothing else).
  static std::optional<std::int32_t> ParseInt32(std::string_view text);

 private:
  void Evaluate();
  std::int32_t ReadInt(std::string_view name, std::int32_t defaultValue);

  std::vector<std::string> args_;
  std::vector<std::string> errors_;
};

}  // namespace Vessik::MasterServer
