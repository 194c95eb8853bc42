#pragma once
// A packet writes its fields one after another, without tags, and reads them back in the
// same order. Each module's packets derive from SerializablePacket.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"

namespace Vessik::Networking {

class ISerializablePacket {
 public:
  virtual ~ISerializablePacket() = default;
  virtual std::vector<std::uint8_t> ToBytes() const = 0;
  virtual void ToBinaryWriter(EndianBinaryWriter& writer) const = 0;
  virtual void FromBinaryReader(EndianBinaryReader& reader) = 0;
};

class SerializablePacket : public ISerializablePacket {
 public:
  static constexpr std::size_t kInitialCapacity = 128;

  // The packet's fields, big-endian, in a buffer of their own (packets may be encoded on any thread).
  std::vector<std::uint8_t> ToBytes() const override {
    std::vector<std::uint8_t> bytes;
    // Most packets fit: one allocation instead of a chain of regrowths.
    bytes.reserve(kInitialCapacity);
    EndianBinaryWriter writer(EndianBitConverter::Big, bytes);
    ToBinaryWriter(writer);
    return bytes;
  }

  // Fills `packet` from the bytes and returns it; errors of the reader pass to the caller.
  template <class Packet>
  static Packet& FromBytes(std::span<const std::uint8_t> data, Packet& packet) {
    EndianBinaryReader reader(EndianBitConverter::Big, data);
    packet.FromBinaryReader(reader);
    return packet;
  }
};

// A packet made of one action: for payloads that have no packet class of their own.
class Serializer : public SerializablePacket {
 public:
  using WriteAction = std::function<void(EndianBinaryWriter&)>;
  using ReadAction = std::function<void(EndianBinaryReader&)>;

  static Serializer Write(WriteAction writeAction) { return Serializer(std::move(writeAction), nullptr); }
  static Serializer Read(ReadAction readAction) { return Serializer(nullptr, std::move(readAction)); }

  void ToBinaryWriter(EndianBinaryWriter& writer) const override {
    if (write_) write_(writer);
  }
  void FromBinaryReader(EndianBinaryReader& reader) override {
    if (read_) read_(reader);
  }

 private:
  Serializer(WriteAction w, ReadAction r) : write_(std::move(w)), read_(std::move(r)) {}
  WriteAction write_;
  ReadAction read_;
};

}  // namespace Vessik::Networking
