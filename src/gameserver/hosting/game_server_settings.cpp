/*
 * Finds, reads and checks a deployment's settings and makes them current for the world.
 * LoadCurrent drives the path: SettingsPath picks the file, Load reads it, FromText parses and
 * checks it, and Use stores the result and passes the admission bounds to the network manager. A
 * failure at any of these steps leaves the current settings as they were. The two folder methods
 * work out a default when their setting is empty.
 */
#include "gameserver/hosting/game_server_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/world_local.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {

engine::WorldLocal<GameServerSettings> currentSettings;

}  // namespace

std::optional<std::string> GameServerSettings::SettingsPath() {
  const auto& args = Vessik::MasterServer::Hrx::Args();
  // The command line wins over the environment variable; a variable that is set but empty counts
  // as absent.
  if (auto path = args.ExtractValue(SettingsArgument, std::nullopt)) return path;
  if (const char* path = std::getenv(SettingsVariable); path && *path) return std::string(path);
  return std::nullopt;
}

std::optional<GameServerSettings> GameServerSettings::FromText(std::string_view text, std::string& error) {
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // test turns into an ordinary error.
  const engine::Json document = engine::Json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  GameServerSettings settings;
  engine::ReadFields(settings, document);
  if (auto terminator = document.find("terminator"); terminator != document.end()) {
    if (!terminator->is_object()) {
      error = "\"terminator\" is not an object";
      return std::nullopt;
    }
    // The object is kept as JSON text because it is not among the declared fields, so ReadFields
    // does not fill it.
    settings.terminatorFields = terminator->dump();
  }
  if (settings.portsStartFrom < 1 || settings.portsStartFrom > 65535) {
    error = "\"portsStartFrom\" must be a port number";
    return std::nullopt;
  }
  if (settings.publicAddressTimeoutSeconds <= 0) {
    error = "\"publicAddressTimeoutSeconds\" must be above 0";
    return std::nullopt;
  }
  // The game server takes 50 connections: a bound past that would bound nothing.
  if (settings.tokenlessPerAddress < 1 || settings.tokenlessPerAddress > 50) {
    error = "\"tokenlessPerAddress\" must be from 1 to 50";
    return std::nullopt;
  }
  if (settings.handshakesPerAddress < 1 || settings.handshakesPerAddress > 50) {
    error = "\"handshakesPerAddress\" must be from 1 to 50";
    return std::nullopt;
  }
  // Below the time a connection may go without a token at all, or no newcomer ever gets in.
  if (!(settings.tokenlessGraceSeconds > 0) ||
      settings.tokenlessGraceSeconds >= QeHrx::QeUnetHrxNetworkManager::TokenlessTimeoutSeconds) {
    error = "\"tokenlessGraceSeconds\" must be above 0 and below " +
            std::to_string(static_cast<int>(QeHrx::QeUnetHrxNetworkManager::TokenlessTimeoutSeconds));
    return std::nullopt;
  }
  return settings;
}

std::optional<GameServerSettings> GameServerSettings::Load(const std::string& path, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  auto settings = FromText(text.str(), error);
  // Puts the file in front of the reason, as in: settings.json: "portsStartFrom" must be a port
  // number.
  if (!settings) error = path + ": " + error;
  return settings;
}

GameServerSettings& GameServerSettings::Current() { return currentSettings.Get(); }

// Values set through Current() directly do not reach the network manager's bounds; they are copied
// here alone.
void GameServerSettings::Use(GameServerSettings settings) {
  auto& bounds = QeHrx::QeUnetHrxNetworkManager::Bounds();
  bounds.tokenlessPerAddress = settings.tokenlessPerAddress;
  bounds.graceSeconds = settings.tokenlessGraceSeconds;
  bounds.handshakesPerAddress = settings.handshakesPerAddress;
  currentSettings.Get() = std::move(settings);
}

bool GameServerSettings::LoadCurrent(std::string& error) {
  const auto path = SettingsPath();
  // Having no file is a success: Use is not called, so settings and bounds stay as they are.
  if (!path) return true;
  auto settings = Load(*path, error);
  if (!settings) return false;
  Use(std::move(*settings));
  return true;
}

std::string GameServerSettings::ScenesFolder() const {
  if (!scenesFolder.empty()) return scenesFolder;
  // The error code overload keeps is_directory from throwing; a folder that cannot be examined
  // counts as missing.
  std::error_code ignored;
  if (std::filesystem::is_directory("data/scenes", ignored)) return "data/scenes";
#ifdef KORVANE_SOURCE_SCENES
  return KORVANE_SOURCE_SCENES;
#else
  return "data/scenes";
#endif
}

std::string GameServerSettings::BundlesFolder() const {
  if (!bundlesFolder.empty()) return bundlesFolder;
  std::error_code ec;
  // The link leads to the running program, so /opt/game/server gives /opt/game/bundles/Android
  // whatever the working folder is. If it cannot be read, the path is bundles/Android relative to
  // the working folder.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path beside = ec ? std::filesystem::path("bundles") : program.parent_path() / "bundles";
  return (beside / "Android").string();
}

}  // namespace Korvane
