#pragma once
// MatchTimeInfo: the countdown toward the end of an open matching window, or toward the start
// of a closed one, written each frame as hours (days counted in), minutes and seconds of two
// digits each ("27:04:05"); a target already past reads "00:00:00" with isTimedOut.
//
// LobbyClock: the calendar time the lobby's countdowns read; the system clock unless a test
// sets another for its world. Main thread only.

#include <chrono>
#include <functional>
#include <string>

#include "client/session/matching_room_info.h"
#include "engine/core/behaviour.h"

namespace Korvane::UI {

struct LobbyClock {
  static UtcTime Now();
  // Null puts the system clock back.
  static void Set(std::function<UtcTime()> clock);
};

// "H:MM:SS" of a span, days counted into the hours; a negative span reads as zero.
std::string CountdownText(std::chrono::seconds span);

class MatchTimeInfo : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MatchTimeInfo, engine::Behaviour, "Korvane.UI.MatchTimeInfo")

 public:
  const std::string& currentTime() const { return currentTime_; }
  bool isTimedOut() const { return isTimedOut_; }
  const MatchingAvailability& match() const { return match_; }
  std::chrono::seconds currentTimeSpan() const { return currentTimeSpan_; }
  bool isCounting() const { return isCounting_; }

  // Counts to the window's end while it is open, else to its start.
  void SetMatch(bool isAvailable, const MatchingAvailability& match);
  // What a frame does while counting; also run at once by SetMatch.
  void Refresh();

 protected:
  void Update() override;

 private:
  std::string currentTime_;
  bool isTimedOut_ = false;
  MatchingAvailability match_;
  std::chrono::seconds currentTimeSpan_{0};
  UtcTime lastCheckedTime_;
  bool isCounting_ = false;
};

}  // namespace Korvane::UI
