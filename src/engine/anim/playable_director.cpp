/*
 * Advances a clock while playing and logs each outside call with the time that held after it; the
 * per-frame Update counts evaluations but logs nothing.
 */
#include "engine/anim/playable_director.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace engine {

void PlayableDirector::SetTime(double time) {
  // std::max keeps the upper bound from falling below the lower one, as std::clamp requires. With
  // a duration of 5, 7 becomes 5 and NaN becomes 0.
  time_ = std::isfinite(time) ? std::clamp(time, 0.0, std::max(0.0, duration)) : 0.0;
  record_.push_back({Call::SetTime, time_});
}

void PlayableDirector::Play() {
  playing_ = true;
  record_.push_back({Call::Play, time_});
}

void PlayableDirector::Evaluate() {
  ++evaluations_;
  record_.push_back({Call::Evaluate, time_});
}

void PlayableDirector::Stop() {
  playing_ = false;
  time_ = 0;
  record_.push_back({Call::Stop, time_});
}

void PlayableDirector::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  ++evaluations_;
  if (time_ < duration) return;
  // The end of the timeline: it does not hold its last frame.
  playing_ = false;
  time_ = 0;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::PlayableDirector)
