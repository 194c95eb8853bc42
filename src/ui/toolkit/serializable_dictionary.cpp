/*
 * Chooses hash table sizes: ExpandPrime doubles the old size and passes it to GetPrime, which
 * takes a table entry or, past the table's end, searches with IsPrime.
 */
#include "ui/toolkit/serializable_dictionary.h"

#include <algorithm>
#include <cmath>

// Must stay in ascending order, since GetPrime returns the first entry that is large enough.
const std::array<int32_t, 72> PrimeHelper::Primes{
    3,      7,      11,     17,     23,     29,      37,      47,      59,      71,      89,      107,
    131,    163,    197,    239,    293,    353,     431,     521,     631,     761,     919,     1103,
    1327,   1597,   1931,   2333,   2801,   3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,  14591,  17519,  21023,  25229,  30293,   36353,   43627,   52361,   62851,   75431,   90523,
    108631, 130363, 156437, 187751, 225307, 270371,  324449,  389357,  467237,  560689,  672827,  807403,
    968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

bool PrimeHelper::IsPrime(int32_t candidate) {
  if ((candidate & 1) == 0) return candidate == 2;
  // A composite has a divisor no larger than its root: for 49 the limit is 7, so 7 is still tried.
  const auto limit = static_cast<int32_t>(std::sqrt(static_cast<double>(candidate)));
  for (int32_t divisor = 3; divisor <= limit; divisor += 2)
    if (candidate % divisor == 0) return false;
  return true;
}

int32_t PrimeHelper::GetPrime(int32_t min) {
  if (min < 0) throw std::invalid_argument("min < 0");
  for (int32_t prime : Primes)
    if (prime >= min) return prime;
  // Tries odd numbers only, passing over primes one above a multiple of 101.
  for (int32_t i = min | 1; i < 2147483647; i += 2) {
    if (IsPrime(i) && (i - 1) % 101 != 0) return i;
    if (i > 2147483647 - 2) break;
  }
  return min;
}

int32_t PrimeHelper::ExpandPrime(int32_t oldSize) {
  constexpr int32_t kMaxPrimeArrayLength = 2146435069;
  // Doubled in 64 bits to avoid overflow. A size of 3 gives 6, then 7.
  const int64_t newSize = 2 * static_cast<int64_t>(oldSize);
  if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
  return GetPrime(static_cast<int32_t>(std::min<int64_t>(newSize, 2147483647)));
}
