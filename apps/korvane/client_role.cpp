#include "client_role.h"

#include "client_input_script.h"
#include "client_wiring.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "client/session/korvane_game_manager.h"
#include "masterserver/net/system_terms.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/core/world.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui.h"
#include "foundation/system_msg.h"
#include "ui/toolkit/dialogs.h"
#include "engine/scene/scene_manager.h"
#include "ui/menus/install.h"

namespace korvane {

namespace {

// For scripts: a start-up whose routine ended without the main menu, or that shows the
// connection dialog, will not get further without a player. It is judged after the frame's
// updates, one frame after it stopped, so that the logged status is the one the stop left.
void QuitWhenStopped(bool& failed) {
  engine::World::Current().AddPhaseCallback(engine::FramePhase::Render,
                                            [&failed, done = false, stoppedAt = -1LL]() mutable {
    if (done || Korvane::Initialization::initialized()) return;
    auto* init = engine::GameObject::FindObjectOfType<Korvane::Initialization>();
    auto* dialog = Korvane::UI::ErrorDialog::instance();
    if (!init || !(init->stopped() || (dialog && dialog->opened()))) {
      stoppedAt = -1;
      return;
    }
    if (stoppedAt < 0) stoppedAt = engine::Time::frameCount();
    if (engine::Time::frameCount() == stoppedAt) return;
    done = true;
    failed = true;
    engine::Debug::LogError("korvane: start-up stopped: " +
                            (init->statusText.Get() ? init->statusText.Get()->text : std::string()));
    engine::Application::Quit();
  });
}

// -signInAsGuest: once the main menu is up, the first available master of the downloaded
// list is connected and signed in to as a guest: with the guest token remembered for that
// server, else with a new guest account whose token is then remembered.
class GuestSignIn final : public Korvane::IClientEventListener {
 public:
  bool quitAfter = false;
  bool* failed = nullptr;

  void Begin() {
    const Korvane::MasterServerInfo* chosen = nullptr;
    for (const auto& info : Korvane::KorvaneGameManager::state().masterServerList.masterServerInfos)
      if (info.status == Korvane::ServerStatus::Available) {
        chosen = &info;
        break;
      }
    if (!chosen) return Fail("the master-server list names no available server");
    server_ = *chosen;
    Korvane::KorvaneGameManager::RegisterEventListener(this);
    engine::Debug::Log("korvane: signing in as a guest on " + server_.serverNameKey + " (" + server_.address + ":" +
                       std::to_string(server_.port) + ")");
    Korvane::KorvaneGameManager::ConnectToMasterSrevrer(server_);
  }
  void OnConnected() override {
    std::optional<std::string> token;
    if (Korvane::KorvaneSafeZoneLoginSetting::GetGuestLoginData(server_.serverNameKey, token))
      return SignIn(*token, /*remembered=*/true);
    RegisterNewGuest();
  }
  void OnDisconnected() override {
    if (!done_) Fail("the master connection was lost");
  }

 private:
  void RegisterNewGuest() {
    std::random_device random;
    const std::string name = "Guest" + std::to_string(100000 + random() % 900000);
    const bool sent = Korvane::KorvaneGameManager::RegisterGuestAccount(
        name, [this](bool ok, const std::string& guestToken, const Korvane::OptionalText& error) {
          if (!ok) return Fail("the guest account was refused: " + error.value_or(""));
          Korvane::KorvaneSafeZoneLoginSetting::RememberGuestLogin(server_.serverNameKey, guestToken);
          SignIn(guestToken, /*remembered=*/false);
        });
    if (!sent) Fail("the guest registration could not be sent");
  }
  void SignIn(const std::string& token, bool remembered) {
    const bool sent = Korvane::KorvaneGameManager::GuestLogin(
        token, [this, remembered](Vessik::Networking::ResponseStatus status,
                                  const Vessik::MasterServer::AccountInfoPacket* account,
                                  const Korvane::OptionalText& error) {
          if (remembered && status == Vessik::Networking::ResponseStatus::Unauthorized && error &&
              Vessik::Networking::SystemTerms::Names(*error, SystemMsg::InvalidCredentials)) {
            // The master's accounts were reset since the token was kept: a phone starts anew.
            engine::Debug::Log("korvane: the master does not know the remembered guest token; making a new guest");
            Korvane::KorvaneSafeZoneLoginSetting::ForgetGuestLogin(server_.serverNameKey);
            return RegisterNewGuest();
          }
          if (status != Vessik::Networking::ResponseStatus::Success || !account)
            return Fail("the guest sign-in failed: " + error.value_or(""));
          done_ = true;
          engine::Debug::Log("korvane: signed in as a guest: " + account->Username);
          if (quitAfter) engine::Application::Quit();
        });
    if (!sent) Fail("the guest sign-in could not be sent");
  }
  void Fail(const std::string& why) {
    if (done_) return;
    done_ = true;
    engine::Debug::LogError("korvane: " + why);
    if (quitAfter) {
      if (failed) *failed = true;
      engine::Application::Quit();
    }
  }

  Korvane::MasterServerInfo server_;
  bool done_ = false;
};

engine::WorldLocal<GuestSignIn> guestSignIn;

// The download notice waits for a player's answer; a script that is to quit answers it.
void AnswerTheDownloadNotice() {
  engine::World::Current().AddPhaseCallback(engine::FramePhase::Input, [] {
    auto* notice = Korvane::UI::NoticeDialog::instance();
    if (!notice || !notice->opened() || Korvane::Initialization::initialized()) return;
    const auto* text = notice->dialogText.Get();
    engine::Debug::Log("korvane: answering the download notice: " + (text ? text->text : std::string()));
    notice->Confirm();
  });
}

}  // namespace

std::string PackagedDataFolder() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("bundles") : (program.parent_path() / "bundles").string();
}

bool StartClient(const std::vector<std::string>& args, bool& failed) {
  // Every text is measured and drawn with the shipped font; another would lay the screens out
  // differently, so without it the client does not start.
  if (std::string error; !engine::Font::Load(engine::Font::kShippedFontPath, error)) {
    engine::Debug::LogError("korvane: start-up stopped: " + error);
    return false;
  }
  auto& options = Korvane::StartupSceneOptions::current();
  std::string bundleFolder = PackagedDataFolder();
  bool quitAfterStartup = false, signInAsGuest = false;
  std::string inputScript;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-bundleAddress" && hasValue) {
      auto builtIn = std::make_shared<Korvane::InitializationOptions>();
      builtIn->assetBundlesBaseDownloadPathContainerAddress = args[++i];
      Korvane::InitializationOptions::SetBuiltIn(std::move(builtIn));
      options.loadFromStreamingAsset = false;
    } else if (a == "-bundleFolder" && hasValue) {
      bundleFolder = args[++i];
    } else if (a == "-bundleExtension" && hasValue) {
      options.assetBundlesExtension = args[++i];
    } else if (a == "-quitAfterStartup") {
      quitAfterStartup = true;
      QuitWhenStopped(failed);
      AnswerTheDownloadNotice();
    } else if (a == "-signInAsGuest") {
      signInAsGuest = true;
    } else if (a == "-inputScript" && hasValue) {
      inputScript = args[++i];
    } else if (a == "-bundleAddress" || a == "-bundleExtension" || a == "-bundleFolder" || a == "-inputScript") {
      engine::Debug::LogError("korvane: " + std::string(a) + " needs a value");
      return false;
    }
  }
  if (!inputScript.empty()) {
    // The whole script is checked before anything runs; the run then stops on its own.
    if (!StartClientInputScript(inputScript, failed)) return false;
    if (!quitAfterStartup) {
      QuitWhenStopped(failed);
      AnswerTheDownloadNotice();
    }
  }
  if (signInAsGuest) {
    GuestSignIn& signIn = guestSignIn.Get();
    signIn.quitAfter = quitAfterStartup;
    signIn.failed = &failed;
    // The main menu comes up again whenever the start-up scene loads: sign in once.
    options.onFinalized = [&signIn, begun = false]() mutable {
      if (begun) return;
      begun = true;
      signIn.Begin();
    };
  } else if (quitAfterStartup) {
    options.onFinalized = [] {
      engine::Debug::Log("korvane: start-up finished; quitting");
      engine::Application::Quit();
    };
  } else {
    // A player's run: the main menu opens on the login entrance, which chooses a server
    // and waits for a tap (the scripted runs above sign in or quit by themselves).
    Korvane::ui::menus::RegisterTypes();
    options.mainMenuExtraUIAssets = {"MasterServerListPanel", "CharacterCreationScreen", "EntranceScreen",
                                     "ServerNotification"};
  }
  if (options.loadFromStreamingAsset) {
    // The packaged bundles are read where they lie: the manager tells them by this prefix.
    std::error_code ec;
    const auto absolute = std::filesystem::weakly_canonical(bundleFolder, ec);
    engine::StreamingAssets::SetPath(ec ? bundleFolder : absolute.string());
    engine::Debug::Log("korvane: packaged bundles in " + engine::StreamingAssets::path());
  }
  engine::Application::SetVersion(ClientBuildVersion);
  AssetBundles::AssetBundleManager::SetupAssetBundleManager();
  InstallClientServices();
  engine::SceneManager::LoadScene("MainMenu");
  return true;
}

}  // namespace korvane
