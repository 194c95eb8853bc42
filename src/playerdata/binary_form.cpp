/*
 * Converts between the system clock and ticks, and holds list counts against the bytes left. The
 * kind mark is added last on writing and masked off first on reading, so it stays out of the
 * arithmetic.
 */
#include "playerdata/binary_form.h"

#include <algorithm>

namespace Korvane {

namespace {
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
}

// One second after the start of 1970 gives 621355968010000000.
std::int64_t TicksOf(UtcTime time) {
  return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
}

UtcTime TimeOfTicks(std::int64_t ticks) {
  // The clock holds about 292 years either side of 1970 in nanoseconds: a peer's tick
  // count beyond that (the year 1, say) is held at the edge instead of overflowing.
  constexpr std::int64_t kNanosPerTick = 100;
  constexpr std::int64_t kLimit =
      std::chrono::duration_cast<std::chrono::nanoseconds>(UtcTime::duration::max()).count() / kNanosPerTick - 1;
  const std::int64_t since = std::clamp(ticks, kUnixEpochTicks - kLimit, kUnixEpochTicks + kLimit) - kUnixEpochTicks;
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(Ticks(since)));
}

void WriteUtcTime(engine::NetworkWriter& writer, UtcTime time) {
  const auto ticks = static_cast<std::uint64_t>(TicksOf(time)) & kTicksMask;
  writer.Write(static_cast<std::int64_t>(ticks | kUtcKindBit));
}

UtcTime ReadUtcTime(engine::NetworkReader& reader) {
  const auto bits = static_cast<std::uint64_t>(reader.ReadInt64());
  return TimeOfTicks(static_cast<std::int64_t>(bits & kTicksMask));
}

std::uint32_t CheckedCount(engine::NetworkReader& reader, std::uint32_t count, int minEntryBytes) {
  // Keeps the first failure and ignores a count that came from a failed read.
  if (reader.Failed()) return 0;
  // Multiplied in 64 bits: 1073741824 entries of 4 bytes would wrap to 0 in 32 bits and pass.
  if (static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(minEntryBytes) >
      static_cast<std::uint64_t>(reader.Remaining())) {
    reader.Fail("a count exceeds the body");
    return 0;
  }
  return count;
}

}  // namespace Korvane
