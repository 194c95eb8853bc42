#pragma once
// What the social screens' tests share: signed-in phones against the real master with its
// chat module, the hub chat of data/ui in a phone's world, and reading what it filed.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "gameops/matching_ops_module.h"
#include "gameops/social_ops_module.h"
#include "masterserver/modules/chat/chat_module.h"
#include "masterserver/net/hrx_chat_client.h"
#include "ui/social/safe_zone_chat.h"

namespace socialtest {

// Instantiates a template of data/ into the active scene; false when it does not read.
inline bool LoadTemplate(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  engine::SceneDocument document;
  if (!document.Parse(text.str(), relative)) return false;
  document.Instantiate();
  return true;
}

// One filed line as "mode|sender|receiver|mine|text".
inline std::string Line(const Korvane::UI::SafeZoneGameChatData& d) {
  return std::string(Korvane::UI::ModeName(d.safeZoneChatmode)) + "|" + d.senderUsername + "|" + d.receiver + "|" +
         (d.isMine ? "mine" : "theirs") + "|" + d.messsage;
}

struct Outcome {
  bool done = false;
  bool ok = false;
  std::string error;
  Korvane::SuccessCallback Callback() {
    return [this](bool success, const Korvane::OptionalText& text) {
      done = true;
      ok = success;
      error = text.value_or("");
    };
  }
};

class ChatRoad : public ::testing::Test {
 protected:
  ChatRoad()
      : f([this](engine::GameObject& object) {
          chat = object.AddComponent<Vessik::MasterServer::ChatModule>();
          chat->IsMember = [&object](Vessik::MasterServer::IUserExtension& user, const std::string& channel) {
            auto* matching = object.GetComponent<Korvane::GameOps::MatchingOpsModule>();
            return matching && matching->IsChannelMember(user.Username(), channel);
          };
          // As the master wires them: the hub's team, region and clan channels are members only.
          chat->RestrictedPrefixes = {Korvane::GameOps::MatchingOpsModule::HubTeamChannelPrefix, "Region_",
                                      Korvane::GameOps::ClanOpsModule::ChatChannelPrefix};
          chat->IsMemberAsync = [&object](Vessik::MasterServer::IUserExtension& user, const std::string& channel,
                                          Vessik::MasterServer::ChatModule::MembershipAnswer answer) {
            auto* clans = object.GetComponent<Korvane::GameOps::ClanOpsModule>();
            if (!clans) return answer(false);
            clans->IsChannelMember(user.Username(), channel, std::move(answer));
          };
        }) {}

  Korvane::Testing::ClientWorld& SignedIn(const std::string& name) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    client.Do([] {
      Vessik::MasterServer::HrxChatClient::Install();
      Korvane::NetworkEventListener::Initialize();
    });
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  }
  // The hub chat's services of data/ui in the client's world.
  void HubChat(Korvane::Testing::ClientWorld& client) {
    client.Do([] { ASSERT_TRUE(LoadTemplate("ui/SafeZoneChat.prefab")); });
  }
  // Who the master has in a channel.
  std::vector<std::string> Members(const std::string& channel) const {
    const auto found = chat->GetChannel(channel);
    return found ? found->Users() : std::vector<std::string>{};
  }
  // Every line the client's data center filed, oldest first.
  std::vector<std::string> Filed(Korvane::Testing::ClientWorld& client, Korvane::UI::SafeZoneChatmode view) {
    return client.Get([view] {
      std::vector<std::string> lines;
      auto* center = Korvane::UI::SafeZoneGameChatDataCenter::instance();
      if (!center) return lines;
      if (const auto list = center->GetTargetChannelMessageList(view))
        for (const auto& d : *list) lines.push_back(Line(d));
      return lines;
    });
  }
  Outcome Ask(Korvane::Testing::ClientWorld& client, const std::function<void(Korvane::SuccessCallback)>& request) {
    Outcome outcome;
    client.Do([&] { request(outcome.Callback()); });
    EXPECT_TRUE(f.Pump([&] { return outcome.done; }));
    return outcome;
  }

  Vessik::MasterServer::ChatModule* chat = nullptr;
  Korvane::Testing::SessionFixture f;
};

}  // namespace socialtest
