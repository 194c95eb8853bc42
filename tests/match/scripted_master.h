#pragma once
// The master's side of the match's requests, scripted: an in-process wire whose far end
// records every request and answers 5029, 6016 and 7100 as the test says. The wire is pumped once
// a frame by a component of the world it is made in.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/loopback_peer.h"
#include "match/master_operations.h"
#include "playerdata/player_data.h"

namespace match_test {

class WirePump final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WirePump, engine::Behaviour, "MatchTest.WirePump")

 public:
  Vessik::Networking::LoopbackPeer::Pair wire;

 protected:
  void Update() override {
    if (wire.first) wire.first->Update();
    if (wire.second) wire.second->Update();
  }
};

class ScriptedMaster {
 public:
  struct Request {
    std::int16_t opCode;
    std::vector<std::uint8_t> body;
  };

  // Made with the server world current.
  ScriptedMaster() {
    pump_ = engine::GameObject::Create("Master wire")->AddComponent<WirePump>();
    pump_->wire = Vessik::Networking::LoopbackPeer::CreatePair();
    pump_->wire.second->MessageReceived().Subscribe([this](const Vessik::Networking::IncommingMessagePtr& message) {
      const auto bytes = message->AsBytes();
      requests.push_back({message->OpCode(), {bytes.begin(), bytes.end()}});
      if (auto answer = answers.find(message->OpCode()); answer != answers.end()) {
        if (answer->second)
          message->Respond(*answer->second, Vessik::Networking::ResponseStatus::Success);
        else
          message->Respond(Vessik::Networking::ResponseStatus::Failed);
        return;
      }
      if (message->OpCode() == Korvane::MasterOperationCodes::GetRandomPlayerData) {
        if (randomPlayer) {
          message->Respond(randomPlayer->Serialize(), Vessik::Networking::ResponseStatus::Success);
        } else {
          message->Respond(Vessik::Networking::ResponseStatus::Failed);
        }
      } else if (message->OpCode() == Korvane::MasterOperationCodes::GetPlayerClanData ||
                 message->OpCode() == Korvane::MasterOperationCodes::GivePlayersGameEndRewards ||
                 message->OpCode() == Korvane::MasterOperationCodes::ReduceStamina) {
        message->Respond(Vessik::Networking::ResponseStatus::Success);
      } else if (message->OpCode() == Korvane::MasterOperationCodes::GivePveReward) {
        if (!pveDraws) {
          message->Respond(Vessik::Networking::ResponseStatus::Failed);
          return;
        }
        engine::NetworkWriter w;
        w.WritePackedUInt32(static_cast<std::uint32_t>(pveDraws->size()));
        for (const auto& draw : *pveDraws) {
          w.WritePackedUInt32(draw.lootboxPveID);
          w.WritePackedUInt32(draw.lootboxPveItemIndex);
        }
        message->Respond(w.ToArray(), Vessik::Networking::ResponseStatus::Success);
      }
    });
    Korvane::MatchMasterOperations::SetConnection(pump_->wire.first);
  }

  std::vector<Request> Of(std::int16_t opCode) const {
    std::vector<Request> found;
    for (const auto& r : requests)
      if (r.opCode == opCode) found.push_back(r);
    return found;
  }

  // Scripted answers of other operations: a successful body, or none for a failed answer.
  std::map<std::int16_t, std::optional<std::vector<std::uint8_t>>> answers;
  // What 7100 answers with; none: a failed answer.
  std::optional<std::vector<Korvane::LootboxDraw>> pveDraws;
  // What 5029 answers with; none: a failed answer.
  std::optional<Korvane::PlayerData> randomPlayer;
  std::vector<Request> requests;

 private:
  WirePump* pump_ = nullptr;
};

}  // namespace match_test
