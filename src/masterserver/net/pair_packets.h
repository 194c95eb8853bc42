#pragma once
// Two generic packets for payloads that are just a pair of values.

#include <cstdint>
#include <string>

#include "masterserver/net/serializable_packet.h"

namespace Vessik::Networking {

class IntPairPacket : public SerializablePacket {
 public:
  std::int32_t A = 0;
  std::int32_t B = 0;

  void ToBinaryWriter(EndianBinaryWriter& writer) const override {
    writer.Write(A);
    writer.Write(B);
  }
  void FromBinaryReader(EndianBinaryReader& reader) override {
    A = reader.ReadInt32();
    B = reader.ReadInt32();
  }
};

class StringPairPacket : public SerializablePacket {
 public:
  std::string A;
  std::string B;

  void ToBinaryWriter(EndianBinaryWriter& writer) const override {
    writer.Write(A);
    writer.Write(B);
  }
  void FromBinaryReader(EndianBinaryReader& reader) override {
    A = reader.ReadString();
    B = reader.ReadString();
  }
};

}  // namespace Vessik::Networking
