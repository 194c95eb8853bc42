/*
 * Reads and sets the clocks in the current world's state. Times are narrowed to float on the way
 * out, and float settings pass through DecimalDouble on the way in.
 */
#include "engine/core/time.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

// Goes through the shortest decimal text that reads back as the same float. Widened directly,
// 0.02f is about 0.01999999955; the text 0.02 gives the double nearest to 0.02, so that error does
// not add up over many steps.
double detail::DecimalDouble(float value) {
  char buffer[64];
  // to_chars writes no terminator, so one byte is held back for it.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  if (ec != std::errc()) return value;
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

namespace {
detail::WorldState& S() { return World::Current().state(); }
detail::TimeState& T() { return S().time; }
}  // namespace

float Time::time() { return static_cast<float>(S().GameTime()); }
// At 100000 s neighbouring floats lie about 0.008 s apart; the double keeps finer steps.
double Time::timeAsDouble() { return S().GameTime(); }
float Time::deltaTime() {
  const detail::TimeState& t = T();
  return static_cast<float>(t.inFixedStep ? t.fixedDeltaTime : t.deltaTime);
}
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::fixedDeltaTime() { return static_cast<float>(T().fixedDeltaTime); }
void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds >= 0.0001f)) {
    Debug::LogError("Time: fixedDeltaTime must be at least 0.0001 s");
    return;
  }
  T().fixedDeltaTime = detail::DecimalDouble(seconds);
}
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(T().unscaledDeltaTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(S().Realtime()); }
double Time::realtimeSinceStartupAsDouble() { return S().Realtime(); }
float Time::timeScale() { return static_cast<float>(T().timeScale); }
void Time::SetTimeScale(float scale) {
  if (!(scale >= 0.0f)) {
    Debug::LogError("Time: timeScale cannot be negative");
    return;
  }
  T().timeScale = detail::DecimalDouble(scale);
}
float Time::maximumDeltaTime() { return static_cast<float>(T().maximumDeltaTime); }
void Time::SetMaximumDeltaTime(float seconds) {
  // Zero, negative and NaN values are ignored without a log entry.
  if (seconds > 0) T().maximumDeltaTime = detail::DecimalDouble(seconds);
}
long long Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedStep; }

}  // namespace engine
