/*
 * Converts between clock time points and 100 ns tick counts, carries date-times through the
 * engine's network writer and reader, and checks element counts read from a body against the bytes
 * left in it.
 */
#include "client/playerdata/binary_form.h"

namespace Korvane {

namespace {
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
}

std::int64_t TicksOf(UtcTime time) {
  return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
}

UtcTime TimeOfTicks(std::int64_t ticks) {
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(Ticks(ticks - kUnixEpochTicks)));
}

void WriteUtcTime(engine::NetworkWriter& writer, UtcTime time) {
  // The mask clears bits 62 and 63, so the kind bit added next is the only mark above the ticks.
  const auto ticks = static_cast<std::uint64_t>(TicksOf(time)) & kTicksMask;
  writer.Write(static_cast<std::int64_t>(ticks | kUtcKindBit));
}

UtcTime ReadUtcTime(engine::NetworkReader& reader) {
  const auto bits = static_cast<std::uint64_t>(reader.ReadInt64());
  return TimeOfTicks(static_cast<std::int64_t>(bits & kTicksMask));
}

std::uint32_t CheckedCount(engine::NetworkReader& reader, std::uint32_t count, int minEntryBytes) {
  if (reader.Failed()) return 0;
  // Multiplied in 64 bits because a 32-bit product can wrap: 0x80000000 entries of 4 bytes would
  // come to 0 and pass.
  if (static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(minEntryBytes) >
      static_cast<std::uint64_t>(reader.Remaining())) {
    reader.Fail("a count exceeds the body");
    return 0;
  }
  return count;
}

}  // namespace Korvane
