#pragma once
// A real master with the chat module beside the accounts module, and signed-in users that
// talk to it through their own chat clients over reliable-UDP loopback connections. Each
// user records what the master pushes to it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "masterserver/modules/chat/chat_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_chat_client.h"

namespace Vessik::MasterServer::Testing {

struct Outcome {
  bool ok = false;
  std::string error;
};

struct ChatUser {
  MasterFixture::Client* client = nullptr;
  std::shared_ptr<HrxChatClient> chat;
  std::vector<ChatMessagePacket> lines;
  std::vector<std::pair<std::string, std::string>> joined;
  std::vector<std::pair<std::string, std::string>> left;
};

class ChatFixture : public ::testing::Test {
 protected:
  ChatFixture()
      : master({.addModules = [this](engine::GameObject& object) { module = object.AddComponent<ChatModule>(); }}) {}

  // Set while `master` is made, hence declared before it.
  ChatModule* module = nullptr;
  MasterFixture master;
  std::vector<std::unique_ptr<ChatUser>> users;

  ChatUser& Chatter(MasterFixture::Client& client) {
    auto& user = *users.emplace_back(std::make_unique<ChatUser>());
    user.client = &client;
    user.chat = std::make_shared<HrxChatClient>(client.socket);
    user.chat->MessageReceived().Subscribe([&user](const ChatMessagePacket& p) { user.lines.push_back(p); });
    user.chat->UserJoinedChannel().Subscribe(
        [&user](const std::string& c, const std::string& u) { user.joined.emplace_back(c, u); });
    user.chat->UserLeftChannel().Subscribe(
        [&user](const std::string& c, const std::string& u) { user.left.emplace_back(c, u); });
    return user;
  }
  ChatUser& SignIn(const std::string& name) { return Chatter(master.SignedIn(name)); }

  // Starts an operation and steps frames until its callback has run.
  Outcome Call(const std::function<void(HrxChatClient::SuccessCallback)>& operation) {
    std::optional<Outcome> got;
    operation([&](bool ok, const std::optional<std::string>& error) { got = Outcome{ok, error.value_or("")}; });
    master.Pump([&] { return got.has_value(); });
    return got.value_or(Outcome{false, "no answer"});
  }
  Outcome Join(ChatUser& user, const std::string& channel) {
    return Call([&](auto done) { user.chat->JoinChannel(channel, done); });
  }
  Outcome Leave(ChatUser& user, const std::string& channel) {
    return Call([&](auto done) { user.chat->LeaveChannel(channel, done); });
  }
  Outcome Say(ChatUser& user, const std::string& channel, const std::string& text) {
    return Call([&](auto done) { user.chat->SendChannelMessage(channel, text, done); });
  }

  std::vector<std::string> ListOf(const std::function<void(HrxChatClient::ChatUsersCallback)>& operation,
                                  std::string* error = nullptr) {
    std::optional<std::vector<std::string>> got;
    operation([&](const std::vector<std::string>& list, const std::optional<std::string>& e) {
      got = list;
      if (error) *error = e.value_or("");
    });
    master.Pump([&] { return got.has_value(); });
    return got.value_or(std::vector<std::string>{});
  }
  std::vector<std::string> MyChannels(ChatUser& user) {
    return ListOf([&](auto done) { user.chat->GetMyChannels(done); });
  }

  // A round trip: the master sends in order, so every push made to the user before has
  // arrived once its answer is back.
  void Sync(ChatUser& user) { MyChannels(user); }
};

}  // namespace Vessik::MasterServer::Testing
