#pragma once
// What a deployment tells its spawners and game servers besides the command line: where the
// public-address lookup asks and how long it may take, the first port of a spawner's pool,
// where the match scenes are, and the game terminator's timings. Read from the JSON file named by "-gameServerSettings" or, when
// that is absent, by the environment variable KORVANE_GAME_SERVER_SETTINGS. A spawner's game
// servers inherit the variable, so one file serves a machine. Without a file every value
// keeps its default; a file that cannot be read or parsed is an error the caller reports.
//
//   {"publicAddressUrl": "http://checkip.example.net/", "publicAddressTimeoutSeconds": 3,
//    "scenesFolder": "/srv/korvane/data/scenes",
//    "terminator": {"firstPlayerTimeoutSecs": 20, "terminationDelay": 5}}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/fields.h"

namespace Korvane {

struct GameServerSettings {
  static constexpr std::string_view SettingsArgument = "-gameServerSettings";
  static constexpr const char* SettingsVariable = "KORVANE_GAME_SERVER_SETTINGS";

  // A page that shows the address after a colon and before the next markup tag.
  std::string publicAddressUrl = "http://checkip.dyndns.org/";
  float publicAddressTimeoutSeconds = 5.0F;
  // The spawner hands its game servers ports counting up from here.
  std::int32_t portsStartFrom = 1500;
  // Empty: "data/scenes" of the working folder, else the one of the source tree.
  std::string scenesFolder;
  // The platform folder of built bundles the match's assets are read from; empty: the
  // "bundles/Android" folder beside the program.
  std::string bundlesFolder;
  // The terminator's fields that replace the scene's values (a JSON object, "" for none).
  std::string terminatorFields;
  // A game server's bounds on connections not admitted yet, per source address (see
  // QeUnetHrxNetworkManager::AdmissionBounds): those without a token, the seconds one may
  // hold its place before a newcomer from its address takes it, and unfinished handshakes.
  std::int32_t tokenlessPerAddress = 8;
  float tokenlessGraceSeconds = 1.0F;
  std::int32_t handshakesPerAddress = 8;

  static void DeclareFields(engine::Fields<GameServerSettings>& f) {
    f.Field("publicAddressUrl", &GameServerSettings::publicAddressUrl)
        .Field("publicAddressTimeoutSeconds", &GameServerSettings::publicAddressTimeoutSeconds)
        .Field("portsStartFrom", &GameServerSettings::portsStartFrom)
        .Field("scenesFolder", &GameServerSettings::scenesFolder)
        .Field("bundlesFolder", &GameServerSettings::bundlesFolder)
        .Field("tokenlessPerAddress", &GameServerSettings::tokenlessPerAddress)
        .Field("tokenlessGraceSeconds", &GameServerSettings::tokenlessGraceSeconds)
        .Field("handshakesPerAddress", &GameServerSettings::handshakesPerAddress);
  }

  // The file's path from the current world's command line or the environment; none when
  // neither names one.
  static std::optional<std::string> SettingsPath();
  // Reads the file; `error` tells why when it returns none.
  static std::optional<GameServerSettings> Load(const std::string& path, std::string& error);
  static std::optional<GameServerSettings> FromText(std::string_view text, std::string& error);

  // The current world's settings: what Use() was given, defaults before that.
  static GameServerSettings& Current();
  // Also hands the admission bounds to the game's network manager.
  static void Use(GameServerSettings settings);
  // Reads the file that SettingsPath() names, if any, into Current(); false (with `error`)
  // when it cannot be read.
  static bool LoadCurrent(std::string& error);

  // The folder match scenes are registered from.
  std::string ScenesFolder() const;
  std::string BundlesFolder() const;
};

}  // namespace Korvane
