/*
 * Draws distinct integers in random order and builds random identifiers, both seeded or filled
 * from the system's random device.
 */
#include "foundation/utility.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace Utilities {

std::vector<int> Utility::ShuffleNumbers(int min, int max, int length) {
  if (max < min) throw std::invalid_argument("ShuffleNumbers: max is below min");
  // Computed in long long because the difference of two ints can exceed int: from -1 to INT_MAX it
  // is 2147483648.
  const long long span = static_cast<long long>(max) - min;
  const long long count = length < 1 ? span : length;
  if (count > span) {
    throw std::invalid_argument("ShuffleNumbers: length " + std::to_string(count) +
                                " exceeds the " + std::to_string(span) + " numbers available");
  }

  std::vector<int> pool(static_cast<size_t>(span));
  for (size_t i = 0; i < pool.size(); ++i) pool[i] = min + static_cast<int>(i);

  // Drawing j below i (never i itself) makes one cycle through every slot.
  std::mt19937 random(std::random_device{}());
  for (size_t i = pool.size(); i-- > 1;) {
    const size_t j = std::uniform_int_distribution<size_t>(0, i - 1)(random);
    std::swap(pool[i], pool[j]);
  }
  // Cut only after the full shuffle, so the kept numbers come from the whole run: 0, 5, 2 yields
  // two of 0 to 4.
  pool.resize(static_cast<size_t>(count));
  return pool;
}

std::string Utility::NewIdentifier() {
  std::random_device device;
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(byte(device));
  // Byte 6 gets version 4 in its high nibble, byte 8 the variant bits 10: 0xFF becomes 0x4F and
  // 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace Utilities
