#include "masterserver/net/hrx_args.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/debug.h"

namespace Vessik::MasterServer {

HrxArgs::HrxArgs() : HrxArgs(engine::Application::GetCommandLineArgs()) {}

HrxArgs::HrxArgs(std::vector<std::string> args) : args_(std::move(args)) { Evaluate(); }

void HrxArgs::Evaluate() {
  MachinePort = ReadInt(Names.MachinePort, 5000);
  StartMaster = IsProvided(Names.StartMaster);
  MasterPort = ReadInt(Names.MasterPort, 5000);
  MasterIp = ExtractValue(Names.MasterIp, std::nullopt);
  MachineIp = ExtractValue(Names.MachineIp, std::nullopt);
  DestroyUi = IsProvided(Names.DestroyUi);
  SpawnerId = ReadInt(Names.SpawnerId, -1);
  SpawnId = ReadInt(Names.SpawnId, -1);
  AssignedPort = ReadInt(Names.AssignedPort, -1);
  SpawnCode = ExtractValue(Names.SpawnCode, std::nullopt);
  ExecutablePath = ExtractValue(Names.ExecutablePath, std::nullopt);
  DontSpawnInBatchmode = IsProvided(Names.DontSpawnInBatchmode);
  DontSilentCrash = IsProvided(Names.DontSilentCrash);
  MaxProcesses = ReadInt(Names.MaxProcesses, 0);
  LoadScene = ExtractValue(Names.LoadScene, std::nullopt);
  DbConnectionString = ExtractValue(Names.DbConnectionString, std::nullopt);
  DbName = ExtractValue(Names.DbName, std::nullopt);
  LobbyId = ReadInt(Names.LobbyId, -1);
  WebGl = IsProvided(Names.WebGl);
}

std::int32_t HrxArgs::ReadInt(std::string_view name, std::int32_t defaultValue) {
  try {
    return ExtractValueInt(name, defaultValue);
  } catch (const std::invalid_argument& error) {
    std::string line = std::string(error.what()) + "; using " + std::to_string(defaultValue);
    engine::Debug::LogError(line);
    errors_.push_back(std::move(line));
    return defaultValue;
  }
}

bool HrxArgs::IsProvided(std::string_view name) const {
  return std::find(args_.begin(), args_.end(), name) != args_.end();
}

std::optional<std::string> HrxArgs::ExtractValue(std::string_view name,
                                                 std::optional<std::string> defaultValue) const {
  const auto found = std::find(args_.begin(), args_.end(), name);
  if (found == args_.end() || found + 1 == args_.end()) return defaultValue;
  return *(found + 1);
}

std::int32_t HrxArgs::ExtractValueInt(std::string_view name, std::int32_t defaultValue) const {
  const std::string text = *ExtractValue(name, std::to_string(defaultValue));
  if (const auto value = ParseInt32(text)) return *value;
  throw std::invalid_argument("Argument " + std::string(name) + " needs a decimal 32-bit integer, got \"" + text +
                              "\"");
}

std::optional<std::int32_t> HrxArgs::ParseInt32(std::string_view text) {
  // from_chars takes no '+'; a leading one is accepted like any decimal sign.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace Vessik::MasterServer
