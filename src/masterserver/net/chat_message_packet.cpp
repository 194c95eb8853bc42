/*
 * Writes and reads a chat packet as a type byte, three strings and a rank byte, and counts
 * characters in UTF-8 text. Both packet methods must keep the same field order.
 */
#include "masterserver/net/chat_message_packet.h"

namespace Vessik::MasterServer {

void ChatMessagePacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(static_cast<std::uint8_t>(Type));
  writer.Write(Receiver);
  writer.Write(Sender);
  writer.Write(Message);
  writer.Write(static_cast<std::uint8_t>(ladderRank));
}

void ChatMessagePacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Type = static_cast<ChatMessageType>(reader.ReadByte());
  Receiver = reader.ReadString();
  Sender = reader.ReadString();
  Message = reader.ReadString();
  ladderRank = static_cast<LadderRank>(reader.ReadByte());
}

std::size_t ChatCharacterCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
    bool wellFormed = i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    ++count;
    // A broken sequence uses up just its first byte: E2 82 41 counts 3, while E2 82 AC counts 1.
    i += wellFormed ? length : 1;
  }
  return count;
}

}  // namespace Vessik::MasterServer
