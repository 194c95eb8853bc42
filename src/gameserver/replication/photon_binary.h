#pragma once
// A writer and a reader pair over buffers of a size fixed at creation, allocated once and
// reused for every message.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/net/network_writer.h"

namespace Korvane {

class PhotonBinaryWriter : public engine::NetworkWriter {
 public:
  static PhotonBinaryWriter Create(int bufferSize);

  void BeginWriting() { SeekZero(); }
  // The bytes from the start up to the position. Empty, with an error logged, when more was
  // written than the buffer holds.
  std::vector<std::uint8_t> FinishWriting() const;

  int bufferSize() const { return bufferSize_; }

 private:
  explicit PhotonBinaryWriter(int bufferSize);
  int bufferSize_;
};

class PhotonBinaryReader : public engine::NetworkReader {
 public:
  static PhotonBinaryReader Create(int maxSize);

  // The reader points into its own buffer: it is not copied or moved.
  PhotonBinaryReader(const PhotonBinaryReader&) = delete;
  PhotonBinaryReader& operator=(const PhotonBinaryReader&) = delete;

  // Copies data to the start of the buffer and reads it from the start. Data longer than the
  // buffer is refused (error logged) and leaves nothing to read.
  void BeginReading(std::span<const std::uint8_t> data);

  const std::vector<std::uint8_t>& buffer() const { return buffer_; }

 private:
  explicit PhotonBinaryReader(int maxSize);
  std::vector<std::uint8_t> buffer_;
};

}  // namespace Korvane
