#pragma once
// Message 1001, the rules' events from the game server to clients: the message number, one
// byte event code, then the code's payload. Every rule of a process writes into one shared
// writer, one message at a time: begin, write the payload, send.
//
//   code 0  the end-of-match reward: packed u32 experience, coin, diamond, medal, copper, steel
//   code 1  a zone was captured (no payload)
//   code 2  the cooperative lootbox reward

#include <cstdint>

#include "engine/net/network_writer.h"

namespace engine {
class NetworkConnection;
}

namespace Korvane::GameRuleEvents {

inline constexpr std::int16_t kMsgType = 1001;
inline constexpr std::uint8_t kGameEndReward = 0;
inline constexpr std::uint8_t kZoneCaptured = 1;
inline constexpr std::uint8_t kLootboxReward = 2;

// Starts the message and writes the code; the caller writes the payload into the writer.
engine::NetworkWriter& BeginWritingGameRuleEventMessage(std::uint8_t eventCode);
// To every ready connection on channel 0.
void SendGameRuleEventMessage();
// To that one connection on channel 0, only while it is connected.
void SendGameRuleEventMessage(engine::NetworkConnection* target);
// On a client: routes message 1001 to the current match's rule (GameRule::Initialize).
void InstallClientHandler();

}  // namespace Korvane::GameRuleEvents
