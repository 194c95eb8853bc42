/*
 * Turns a matching window into a countdown text, refreshed each frame from a clock that can be
 * replaced per world. Despite its name, lastCheckedTime_ is the target being counted to.
 */
#include "ui/lobby/match_time_info.h"

#include <cstdio>

#include "engine/core/world_local.h"

namespace Korvane::UI {

namespace matchtimeinfo_detail {
engine::WorldLocal<std::function<UtcTime()>> clock;
}

UtcTime LobbyClock::Now() {
  const auto& clock = matchtimeinfo_detail::clock.Get();
  return clock ? clock() : std::chrono::system_clock::now();
}

void LobbyClock::Set(std::function<UtcTime()> clock) { matchtimeinfo_detail::clock.Get() = std::move(clock); }

std::string CountdownText(std::chrono::seconds span) {
  const long long total = span.count() < 0 ? 0 : span.count();
  char text[48];
  // 97445 seconds give 97445 / 3600 = 27, 97445 / 60 % 60 = 4 and 97445 % 60 = 5, so "27:04:05".
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

void MatchTimeInfo::SetMatch(bool isAvailable, const MatchingAvailability& match) {
  match_ = match;
  lastCheckedTime_ = isAvailable ? match.endTime : match.startTime;
  isCounting_ = true;
  Refresh();
}

void MatchTimeInfo::Refresh() {
  // Before the first SetMatch there is no target to measure against.
  if (!isCounting_) return;
  const UtcTime now = LobbyClock::Now();
  if (lastCheckedTime_ < now) {
    currentTimeSpan_ = std::chrono::seconds{0};
    isTimedOut_ = true;
  } else {
    // Whole seconds, truncated toward zero.
    currentTimeSpan_ = std::chrono::duration_cast<std::chrono::seconds>(lastCheckedTime_ - now);
    isTimedOut_ = false;
  }
  currentTime_ = CountdownText(currentTimeSpan_);
}

void MatchTimeInfo::Update() { Refresh(); }

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MatchTimeInfo)
