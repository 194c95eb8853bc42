#pragma once
// Random integers that any thread may draw (the loot-box databases draw off the main thread),
// unlike the engine's generator, which belongs to the main thread's world.

#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>

namespace Korvane {

class ThreadSafeRandom {
 public:
  ThreadSafeRandom() = default;
  ThreadSafeRandom(const ThreadSafeRandom&) = delete;
  ThreadSafeRandom& operator=(const ThreadSafeRandom&) = delete;

  // Uniform in 0..maxValue - 1; 0 when maxValue is 0.
  int GetRandomValue(int maxValue) {
    if (maxValue < 0) throw std::invalid_argument("maxValue must not be negative");
    std::lock_guard<std::mutex> lock(randomSyncLock);
    if (maxValue == 0) return 0;
    return std::uniform_int_distribution<int>(0, maxValue - 1)(random());
  }

 private:
  // Seeded from the system's entropy when first needed.
  std::mt19937& random() {
    if (!_random) _random.emplace(std::random_device{}());
    return *_random;
  }

  std::mutex randomSyncLock;
  std::optional<std::mt19937> _random;
};

}  // namespace Korvane
