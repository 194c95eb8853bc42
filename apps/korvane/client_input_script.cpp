#include "client_input_script.h"

#include "character/player/player_input.h"
#include "client/session/korvane_game_manager.h"
#include "client/startup/initialization.h"
#include "client/startup/input_script_runner.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"
#include "ui/toolkit/dialogs.h"

namespace korvane {

namespace {

// Nobody will answer the dialog of a run that cannot get in: it ends the run instead of
// leaving it to the script's time-outs.
void QuitOnAnErrorBeforeSignIn(bool& failed) {
  engine::World::Current().AddPhaseCallback(engine::FramePhase::Render, [&failed, done = false]() mutable {
    if (done || !Korvane::Initialization::initialized() || Korvane::KorvaneGameManager::IsLoggedIn()) return;
    auto* dialog = Korvane::UI::ErrorDialog::instance();
    if (!dialog || !dialog->opened()) return;
    done = true;
    failed = true;
    const auto* text = dialog->dialogText.Get();
    engine::Debug::LogError("korvane: the entrance stopped: " + (text ? text->text : std::string()));
    Korvane::DumpInterface();
    engine::Application::Quit();
  });
}

}  // namespace

bool StartClientInputScript(const std::string& path, bool& failed) {
  Korvane::DeclarePlayerInputControls();
  std::string error;
  auto script = engine::InputScript::Load(path, error);
  if (!script) {
    engine::Debug::LogError("korvane: -inputScript " + error);
    return false;
  }
  engine::Debug::Log("korvane: playing the input script " + path + " (" + std::to_string(script->steps.size()) +
                     " steps)");
  QuitOnAnErrorBeforeSignIn(failed);
  Korvane::InputScriptRunner::Start(std::move(*script), [&failed](bool scriptFailed) {
    if (scriptFailed) failed = true;
    engine::Application::Quit();
  });
  return true;
}

}  // namespace korvane
