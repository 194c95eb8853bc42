#pragma once
// Messages of the multiplayer layer: numbered by an int16 type, framed by NetworkWriter's
// StartMessage/FinishMessage (u16 payload size, i16 type, payload). Types below
// MsgType::Highest + 1 (48) are the layer's own; a program numbers its messages from 48 up.
// The byte form of every system message is written down in WIRE.md beside this file.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/anim/string_hash.h"
#include "engine/net/network_writer.h"

namespace engine {

class NetworkConnection;

// The layer's reserved message types.
struct MsgType {
  static constexpr std::int16_t ObjectDestroy = 1;
  static constexpr std::int16_t Rpc = 2;
  static constexpr std::int16_t ObjectSpawn = 3;
  static constexpr std::int16_t Owner = 4;
  static constexpr std::int16_t Command = 5;
  static constexpr std::int16_t UpdateVars = 8;
  static constexpr std::int16_t ObjectSpawnScene = 10;
  static constexpr std::int16_t ObjectHide = 13;
  static constexpr std::int16_t ClientAuthority = 15;
  static constexpr std::int16_t Ready = 35;
  static constexpr std::int16_t NotReady = 36;
  static constexpr std::int16_t AddPlayer = 37;
  static constexpr std::int16_t RemovePlayer = 38;
  static constexpr std::int16_t Highest = 47;
  // The first type a program may use for its own messages.
  static constexpr std::int16_t UserFirst = 48;
};

// A message body: what Serialize writes, Deserialize reads back.
class MessageBase {
 public:
  virtual ~MessageBase() = default;
  virtual void Deserialize(NetworkReader& /*reader*/) {}
  virtual void Serialize(NetworkWriter& /*writer*/) const {}
};

// A body with no fields.
class EmptyMessage final : public MessageBase {};

// One received message as a handler sees it: its type, the connection it came on, the
// channel, and a reader over its payload (valid during the handler only).
struct NetworkMessage {
  std::int16_t msgType = 0;
  NetworkConnection* conn = nullptr;
  NetworkReader* reader = nullptr;
  int channelId = 0;

  template <class T>
  T ReadMessage() {
    T message;
    message.Deserialize(*reader);
    return message;
  }
  template <class T>
  void ReadMessage(T& message) {
    message.Deserialize(*reader);
  }
};

using NetworkMessageDelegate = std::function<void(NetworkMessage&)>;

// The id of a command or remote call is StringHash("Type.Method") (engine/anim/string_hash.h,
// the one hash of names every process shares), so both ends compute it alike.

}  // namespace engine
