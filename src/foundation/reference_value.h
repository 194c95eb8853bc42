#pragma once
// ReferenceValue<T>: a value in a box, so that several holders (through a shared_ptr to the
// box) see and change one value. Reads convert straight to T.

#include <utility>

namespace Korvane {

template <class T>
class ReferenceValue {
 public:
  explicit ReferenceValue(T value) : value(std::move(value)) {}

  operator T() const { return value; }

  T value;
};

}  // namespace Korvane
