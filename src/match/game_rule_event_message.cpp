/*
 * Builds one rule event at a time in a shared writer and sends it to a single connection; on the
 * client side it hands an arriving event to the current match's rule. BeginWriting must come
 * first, then the payload, then Send, which empties the writer whether or not the message goes
 * out.
 */
#include "match/game_rule_event_message.h"

#include <span>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_message.h"
#include "match/game_manager.h"
#include "match/game_rule.h"

namespace Korvane {

namespace {

engine::WorldLocal<engine::NetworkWriter> writerSlot;

// The written bytes as a message body.
class RawMessage final : public engine::MessageBase {
 public:
  explicit RawMessage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  void Serialize(engine::NetworkWriter& writer) const override { writer.WriteBytes(bytes_); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

engine::NetworkWriter& GameRuleEventMessage::BeginWriting(std::uint8_t eventCode) {
  engine::NetworkWriter& writer = writerSlot.Get();
  writer = engine::NetworkWriter{};
  writer.Write(eventCode);
  return writer;
}

void GameRuleEventMessage::Send(engine::NetworkConnection* target) {
  engine::NetworkWriter& writer = writerSlot.Get();
  // The bytes are copied out before the writer is reset, and the copy must outlive the Send call
  // below, because RawMessage holds only a view of them.
  const std::vector<std::uint8_t> bytes = writer.ToArray();
  writer = engine::NetworkWriter{};
  if (!target || !target->isConnected()) return;
  target->Send(kMsgType, RawMessage(bytes), 0);
}

void GameRuleEventMessage::InstallClientHandler(engine::NetworkConnection* toServer) {
  if (!toServer) return;
  toServer->RegisterHandler(kMsgType, [](engine::NetworkMessage& message) {
    const std::uint8_t code = message.reader->ReadByte();
    if (message.reader->Failed()) return;
    GameManager* manager = GameManager::instance();
    if (GameRule* rule = manager ? manager->gameRule() : nullptr) rule->OnGameRuleEventCall(code, *message.reader);
  });
}

}  // namespace Korvane
