#pragma once
// Small list helpers over std::vector. Random choices come from the world's generator, so
// they repeat under a fixed seed.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "engine/core/random.h"

namespace QeUtility {

class ListExtension {
 public:
  ListExtension() = delete;

  // Exchanges two items, each index first clamped into the list. An empty list is unchanged.
  template <class T>
  static std::vector<T>& SwapElements(std::vector<T>& list, int index1, int index2) {
    if (list.empty()) return list;
    const int last = static_cast<int>(list.size()) - 1;
    index1 = std::clamp(index1, 0, last);
    index2 = std::clamp(index2, 0, last);
    std::iter_swap(list.begin() + index1, list.begin() + index2);
    return list;
  }

  // Swaps every position with a uniformly drawn one, in place.
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) SwapElements(list, i, engine::Random::Range(0, count));
    return list;
  }

  // A uniformly drawn item; the type's default for an empty list.
  template <class T>
  static T Sample(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
  }
};

}  // namespace QeUtility

class ListExtensions {
 public:
  ListExtensions() = delete;

  template <class T>
  static void MoveItemAtIndexToFront(std::vector<T>& list, int index) {
    CheckIndex(list, index);
    std::rotate(list.begin(), list.begin() + index, list.begin() + index + 1);
  }

  template <class T>
  static void MoveItemAtIndexToLast(std::vector<T>& list, int index) {
    CheckIndex(list, index);
    std::rotate(list.begin() + index, list.begin() + index + 1, list.end());
  }

  // Consecutive runs of chunkSize items; the last may be shorter. A chunkSize of 0 puts
  // every item into one chunk; a negative one counts as its magnitude.
  template <class T>
  static std::vector<std::vector<T>> ChunkBy(const std::vector<T>& source, int chunkSize) {
    std::vector<std::vector<T>> chunks;
    if (source.empty()) return chunks;
    const long long magnitude = chunkSize < 0 ? -static_cast<long long>(chunkSize) : chunkSize;
    const size_t size = chunkSize == 0 ? source.size() : static_cast<size_t>(magnitude);
    chunks.reserve((source.size() + size - 1) / size);
    for (size_t begin = 0; begin < source.size(); begin += size) {
      const size_t end = std::min(source.size(), begin + size);
      chunks.emplace_back(source.begin() + static_cast<std::ptrdiff_t>(begin),
                          source.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return chunks;
  }

  template <class T>
  static T& GetLastIndexItem(std::vector<T>& list) {
    if (list.empty()) throw std::invalid_argument("GetLastIndexItem: the list is empty");
    return list.back();
  }
  template <class T>
  static const T& GetLastIndexItem(const std::vector<T>& list) {
    if (list.empty()) throw std::invalid_argument("GetLastIndexItem: the list is empty");
    return list.back();
  }

  // Empties the list and gives its memory back now rather than on destruction.
  template <class T>
  static void LiberarLista(std::vector<T>& lista) {
    std::vector<T>().swap(lista);
  }

 private:
  template <class T>
  static void CheckIndex(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
      throw std::invalid_argument("index out of range");
    }
  }
};
