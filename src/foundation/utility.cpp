#include "foundation/utility.h"

#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace Utilities {

std::vector<int> Utility::ShuffleNumbers(int min, int max, int length) {
  if (max < min) throw std::invalid_argument("ShuffleNumbers: max is below min");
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
  pool.resize(static_cast<size_t>(count));
  return pool;
}

}  // namespace Utilities
