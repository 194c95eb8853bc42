#pragma once
// Hash128: the 128-bit version of a bundle (its content hash in the manifest, or a pinned
// version computed from a text). Valid when any of its four words is non-zero; written as
// 32 lower-case hex digits (the 16 bytes in order).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct Hash128 {
  std::array<uint32_t, 4> words{};

  constexpr Hash128() = default;
  constexpr Hash128(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : words{a, b, c, d} {}

  bool isValid() const { return words[0] || words[1] || words[2] || words[3]; }
  std::string ToString() const;
  // The hash written by ToString; all zero for anything else (wrong length, non-hex).
  static Hash128 Parse(std::string_view text);
  // A stable hash of the bytes: the first 16 bytes of their SHA-256, so that nobody can make
  // other bytes with the same hash. The same bytes give the same hash in every process.
  static Hash128 Compute(std::string_view bytes);

  friend bool operator==(const Hash128&, const Hash128&) = default;
};

// Compute over bytes that arrive in pieces: Finish gives what Compute gives for all of them.
class Hash128Builder {
 public:
  Hash128Builder();
  ~Hash128Builder();
  Hash128Builder(const Hash128Builder&) = delete;
  Hash128Builder& operator=(const Hash128Builder&) = delete;
  void Update(std::string_view bytes);
  Hash128 Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace engine
