#include "client_input_script.h"

#include "character/player/player_input.h"
#include "client/session/korvane_game_manager.h"
#include "client/startup/initialization.h"
#include "client/startup/input_script_runner.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"
#include "engine/rudp/rudp.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_advanced_settings.h"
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

// A phone keeps knocking on a silent master for three minutes; a scripted run gives up after
// a few handshakes, so that its error dialog ends the run before the script's own time-outs.
constexpr int kScriptedHandshakeAttempts = 5;  // 3 s apart

void BoundTheMasterHandshake() {
  namespace ms = Vessik::MasterServer;
  ms::Hrx::Setup([](ms::HrxAdvancedSettings& settings) {
    settings.ClientSocketFactory = [identifier = settings.appIdentifier]() {
      return std::make_shared<Vessik::Networking::ClientSocketLidgren>(
          identifier, ms::HrxAdvancedSettings::PingIntervalSeconds, ms::HrxAdvancedSettings::ConnectionTimeoutSeconds,
          [](engine::RudpConfig& config) { config.maximumHandshakeAttempts = kScriptedHandshakeAttempts; });
    };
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
  BoundTheMasterHandshake();
  QuitOnAnErrorBeforeSignIn(failed);
  Korvane::InputScriptRunner::Start(std::move(*script), [&failed](bool scriptFailed) {
    if (scriptFailed) failed = true;
    engine::Application::Quit();
  });
  return true;
}

}  // namespace korvane
