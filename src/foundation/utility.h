#pragma once
// General helpers of the in-house utility library.

#include <string>
#include <vector>

namespace Utilities {

class Utility {
 public:
  Utility() = delete;

  // length distinct numbers from min..max - 1 (all of them when length < 1), taken from a
  // random cyclic permutation of that run: no number stays in its starting position. Throws
  // std::invalid_argument when max < min or when length exceeds max - min.
  static std::vector<int> ShuffleNumbers(int min, int max, int length);
  // A new identifier in the 36-character text form of a random (version 4) unique
  // identifier, from the system's random device.
  static std::string NewIdentifier();
};

}  // namespace Utilities
