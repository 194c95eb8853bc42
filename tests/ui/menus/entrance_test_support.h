#pragma once
// What the entrance's tests share: the entrance's templates of data/ui loaded into the
// current world, a scripted ping, and short ways to read and press the screen.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/ui/ui.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "ui/menus/entrance_ping.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/menus/install.h"

namespace entrancetest {

// Templates of data/ load as the toolkit's tests load them.
using toolkittest::LoadTemplate;

// The builder of a scene that the entrance loads and the tests only need by name.
inline void NoScene() {}

// The session's master-side clients of a world without a master connection yet.
inline void InstallSession() {
  Vessik::MasterServer::HrxAuthClient::Install();
  Vessik::MasterServer::HrxSecurity::Install(Vessik::MasterServer::SecuritySettings{});
}

// The dialogs, the server list and the character screen first, as the start scene makes
// them, then the entrance (which finds the others when it starts).
inline void LoadEntranceScreen(bool withEntrance = true) {
  Korvane::ui::menus::RegisterTypes();
  ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
  ASSERT_TRUE(LoadTemplate("ui/MasterServerListPanel.prefab"));
  ASSERT_TRUE(LoadTemplate("ui/CharacterCreationScreen.prefab"));
  if (withEntrance) {
    ASSERT_TRUE(LoadTemplate("ui/EntranceScreen.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/ServerNotification.prefab"));
  }
}

// A ping whose answer is scripted per host: each ping takes the next time of its host's
// queue (a negative time never answers); an empty queue never answers.
struct ScriptedPings {
  std::map<std::string, std::deque<int>> times;
  std::map<std::string, int> started;

  class FakePing final : public Korvane::UI::Ping {
   public:
    explicit FakePing(int time) : time_(time) {}
    bool isDone() override { return time_ >= 0; }
    int time() const override { return time_; }

   private:
    int time_;
  };

  void Install() {
    Korvane::UI::PingFacility::SetFactory([this](const std::string& host) -> std::unique_ptr<Korvane::UI::Ping> {
      ++started[host];
      auto& queue = times[host];
      int time = -1;
      if (!queue.empty()) {
        time = queue.front();
        queue.pop_front();
      }
      return std::make_unique<FakePing>(time);
    });
  }
  int Started(const std::string& host) const {
    const auto found = started.find(host);
    return found == started.end() ? 0 : found->second;
  }
  int TotalStarted() const {
    int total = 0;
    for (const auto& [host, count] : started) total += count;
    return total;
  }
};

inline Korvane::UI::UIProbeReading Read(const std::string& path) { return Korvane::UI::UIProbe::Read(path); }
inline bool Shown(const std::string& path) { return Read(path).active; }

inline void Click(const std::string& path) {
  auto* object = Korvane::UI::UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  auto* button = object->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr) << path;
  ASSERT_TRUE(button->Click()) << path << " cannot be clicked";
}

inline void Type(const std::string& path, const std::string& text) {
  auto* object = Korvane::UI::UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  object->GetComponent<engine::InputField>()->text = text;
}

// What is typed in the input at `path`, "" without one.
inline std::string Typed(const std::string& path) {
  auto* object = Korvane::UI::UIProbe::Find(path);
  auto* field = object ? object->GetComponent<engine::InputField>() : nullptr;
  return field ? field->text : std::string();
}

inline std::string ErrorText() { return Read("Dialogs/ErrorDialog/Content/Text").text; }
inline bool ErrorShown() { return Shown("Dialogs/ErrorDialog/Content"); }
inline void ConfirmError() { Korvane::UI::ErrorDialog::instance()->Confirm(); }

}  // namespace entrancetest
