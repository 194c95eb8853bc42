#pragma once
// A message payload: up to 16 bytes live inline (ints, statuses, short texts cost no heap
// allocation); larger ones in a vector, which is adopted without a copy when handed over.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace Vessik::Networking {

class Payload {
 public:
  static constexpr std::size_t kInlineCapacity = 16;

  Payload() = default;
  Payload(std::vector<std::uint8_t>&& bytes) : heap_(std::move(bytes)), onHeap_(true) {}
  Payload(const std::vector<std::uint8_t>& bytes) : Payload(std::span<const std::uint8_t>(bytes)) {}
  Payload(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= kInlineCapacity) {
      if (!bytes.empty()) std::memcpy(inline_.data(), bytes.data(), bytes.size());
      inlineSize_ = static_cast<std::uint8_t>(bytes.size());
    } else {
      heap_.assign(bytes.begin(), bytes.end());
      onHeap_ = true;
    }
  }

  std::span<const std::uint8_t> bytes() const {
    return onHeap_ ? std::span<const std::uint8_t>(heap_) : std::span<const std::uint8_t>(inline_.data(), inlineSize_);
  }
  std::size_t size() const { return bytes().size(); }
  bool empty() const { return size() == 0; }

 private:
  std::vector<std::uint8_t> heap_;
  std::array<std::uint8_t, kInlineCapacity> inline_{};
  std::uint8_t inlineSize_ = 0;
  bool onHeap_ = false;
};

}  // namespace Vessik::Networking
