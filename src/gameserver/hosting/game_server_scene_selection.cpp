/*
 * Turns the command line of a game server process into a loaded match scene. Awake subscribes to
 * the master connection, and OnConnectedToMaster then parses the arguments, stores what the match
 * needs in ServerMatchSettings, resolves the scene path through FindScene and loads the scene it
 * finds. The parsing helpers report unusable text as an empty optional, while failures that must
 * end the process are thrown and meet in the two handlers at the end, which pass them to
 * ServerQuit.
 */
#include "gameserver/hosting/game_server_scene_selection.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/server_match_settings.h"
#include "gameserver/network/server_quit.h"
#include "gameserver/hosting/spawned_process_options.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {

// Digits only, within T.
template <class T>
std::optional<T> ParseUnsigned(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // A value too large for T is an error, not a wrap: "300" read as a byte gives none.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Unlike ParseUnsigned this takes a leading minus sign; text left over after the number, as in
// "12x", gives none.
std::optional<std::int64_t> ParseInt64(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Drops the last extension and joins with forward slashes: "scenes/TestMatch.scene" becomes
// "scenes/TestMatch".
std::string WithoutExtension(const std::string& path) {
  const std::filesystem::path p(path);
  return (p.parent_path() / p.stem()).generic_string();
}

}  // namespace

int GameServerSceneSelection::FindScene(const std::string& scenePath) {
  for (int index = 1; index < engine::SceneRegistry::count(); ++index) {
    const std::string& path = engine::SceneRegistry::GetPathAt(index);
    const std::string& name = engine::SceneRegistry::GetNameAt(index);
    // An entry without a path is matched by its name. The test is for a substring and the lowest
    // index wins, so "scenes/Test" also finds "scenes/TestMatch".
    if (WithoutExtension(path.empty() ? name : path).find(scenePath) != std::string::npos) return index;
  }
  return -1;
}

bool GameServerSceneSelection::HasScene(const std::string& scenePath) { return FindScene(scenePath) >= 1; }

void GameServerSceneSelection::Awake() {
  engine::Ref<GameServerSceneSelection> self(this);
  listener_ = Vessik::MasterServer::Hrx::Connection()->AddConnectionListener(
      [self] {
        if (self) self->OnConnectedToMaster();
      },
      true);
}

void GameServerSceneSelection::Start() { ApplyServerFramerate(); }

void GameServerSceneSelection::OnDestroy() { Vessik::MasterServer::Hrx::Connection()->RemoveConnectionListener(listener_); }

void GameServerSceneSelection::OnConnectedToMaster() {
  try {
    const auto& args = Vessik::MasterServer::Hrx::Args();
    ServerMatchSettings& match = ServerMatchSettings::Current();
    const MatchScenes& scenes = MatchScenes::Current();
    std::optional<std::string> scene;
    const auto levelId = ParseUnsigned<std::uint32_t>(args.ExtractValue(GameLevelIdArgument, std::nullopt));
    // An identifier missing from the table leaves `scene` empty, which leads to the mode and map
    // arguments below.
    if (levelId) scene = scenes.GameLevelScenePath(*levelId);
    if (scene) {
      match.SetServerGameLevelId(*levelId);
    } else {
      const auto modeIndex = ParseUnsigned<std::uint8_t>(args.ExtractValue(GameModeIndexArgument, std::nullopt));
      const auto mapIndex = ParseUnsigned<std::uint8_t>(args.ExtractValue(MapIndexArgument, std::nullopt));
      if (modeIndex && mapIndex) {
        match.SetServerGameModeIndex(*modeIndex);
        match.SetServerMapIndex(*mapIndex);
        const KorvaneGameSettings* settings = KorvaneGameSettings::instance();
        if (!settings) throw std::runtime_error("Args failed: no game settings");
        // Both at() calls throw std::out_of_range for an index past the table, for example mode 3
        // of three modes; the first handler below reports it.
        scene = settings->gameModeSettings.at(*modeIndex).gameMapSettings.at(*mapIndex).scenePath;
      }
      if (args.IsProvided(IsTutorialArgument)) match.SetServerIsTutorial(true);
      if (args.IsProvided(IsRankedArgument)) match.SetServerIsRankedBattle(true);
      if (args.IsProvided(IsCustomGameArgument)) match.SetServerIsCustomGame(true);
    }
    if (auto season = args.ExtractValue(RankedSeasonArgument, std::nullopt); season && !season->empty()) {
      match.SetServerRankedBattleSeason(*season);
    }
    // A start time that does not parse is skipped and does not stop the launch.
    if (const auto ticks = ParseInt64(args.ExtractValue(StartTimeArgument, std::nullopt))) {
      match.SetProcessStartTime(*ticks);
    }
    if (!scene) throw std::runtime_error("Args failed");
    const int index = FindScene(*scene);
    if (index < 1) throw std::runtime_error("Args failed: the scene \"" + *scene + "\" is not in the build");
    match.SetServerScenePath(*scene);
    // The scene is loaded under its registered name, while the match keeps the path as it was
    // configured.
    engine::SceneManager::LoadScene(engine::SceneRegistry::GetNameAt(index));
  } catch (const std::out_of_range&) {
    // This handler has to come before the one for std::exception, the base of std::out_of_range,
    // or the general one would take the error and report the library's own text.
    ServerQuit::Fail("Args failed: the game mode or map index is outside the game mode settings");
  } catch (const std::exception& error) {
    ServerQuit::Fail(error.what());
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GameServerSceneSelection)
