#pragma once
// What every client operation of the game's codes does with the master connection: send on
// the world's connection, and turn an answer into the failure text its callback reports.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"

namespace Korvane {

bool IsMasterConnected();

// The answer's bytes; empty without an answer.
std::span<const std::uint8_t> AnswerBytes(const Vessik::Networking::IncommingMessagePtr& message);

// The answer's text translated, or "Unknown error" translated when it carries none.
std::string TranslatedFailure(const Vessik::Networking::IncommingMessagePtr& message);

// Sends on the world's master connection; NotConnected comes back at once when it is down.
void SendToMaster(std::int16_t opCode, std::vector<std::uint8_t> data, Vessik::Networking::ResponseCallback callback);
// Without an acknowledgement.
void SendToMaster(std::int16_t opCode, std::vector<std::uint8_t> data);

std::vector<std::uint8_t> TextBody(std::string_view text);
std::vector<std::uint8_t> Int32Body(std::int32_t value);

}  // namespace Korvane
