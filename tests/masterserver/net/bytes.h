/*
 * Builds, joins and converts byte vectors for the tests, returning a fresh vector and leaving the
 * arguments unchanged.
 */
#pragma once
// Test helpers for byte tables.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace Vessik::Networking::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes ToBytes(std::span<const std::uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Takes one byte per char, with no terminating zero added.
inline Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace Vessik::Networking::testing
