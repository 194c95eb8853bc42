#pragma once
// One chat line as it travels between a client and the master: sent by a client to a
// channel, to its default channel or to one user, and pushed by the master to every
// receiver. The master fills `Sender` and `ladderRank` itself; what a client puts there is
// never trusted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "masterserver/net/ladder_rank.h"
#include "masterserver/net/serializable_packet.h"

namespace Vessik::MasterServer {

enum class ChatMessageType : std::uint8_t {
  Unknown = 0,
  PrivateMessage = 1,
  ChannelMessage = 2,
  SystemMessage = 3,
};

class ChatMessagePacket final : public Networking::SerializablePacket {
 public:
  ChatMessageType Type = ChatMessageType::Unknown;
  // A channel name for channel messages (empty: the sender's default channel), a user name
  // for private ones.
  std::string Receiver;
  std::string Sender;
  std::string Message;
  // A byte on the wire.
  LadderRank ladderRank = LadderRank::Undetermined;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// The number of characters of UTF-8 text, as the length limit of chat lines counts them: a
// byte that begins no well-formed sequence counts as a character of its own, so malformed
// text can never pass for shorter than it is.
std::size_t ChatCharacterCount(std::string_view text);

}  // namespace Vessik::MasterServer
