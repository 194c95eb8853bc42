/*
 * Sizes set at creation bound one writer and one reader, and each message passes through them in
 * turn. The writer's limit is checked when the message is finished, the reader's before any byte
 * is copied in; a message over the limit is logged and comes out empty.
 */
#include "gameserver/replication/photon_binary.h"

#include <algorithm>
#include <string>

#include "engine/core/debug.h"

namespace Korvane {

PhotonBinaryWriter::PhotonBinaryWriter(int bufferSize) : bufferSize_(std::max(0, bufferSize)) {}

PhotonBinaryWriter PhotonBinaryWriter::Create(int bufferSize) { return PhotonBinaryWriter(bufferSize); }

std::vector<std::uint8_t> PhotonBinaryWriter::FinishWriting() const {
  // Compared after the writes: with a size of 4, four bytes are returned and five give an empty
  // array.
  if (Position() > bufferSize_) {
    engine::Debug::LogError("PhotonBinaryWriter: " + std::to_string(Position()) +
                            " bytes written into a buffer of " + std::to_string(bufferSize_));
    return {};
  }
  return ToArray();
}

PhotonBinaryReader::PhotonBinaryReader(int maxSize) : buffer_(static_cast<std::size_t>(std::max(0, maxSize))) {}

PhotonBinaryReader PhotonBinaryReader::Create(int maxSize) { return PhotonBinaryReader(maxSize); }

void PhotonBinaryReader::BeginReading(std::span<const std::uint8_t> data) {
  if (data.size() > buffer_.size()) {
    engine::Debug::LogError("PhotonBinaryReader: " + std::to_string(data.size()) +
                            " bytes do not fit its buffer of " + std::to_string(buffer_.size()));
    // Drops the view of the previous message, which would otherwise stay readable.
    Replace({});
    return;
  }
  std::copy(data.begin(), data.end(), buffer_.begin());
  Replace(std::span<const std::uint8_t>(buffer_.data(), data.size()));
}

}  // namespace Korvane
