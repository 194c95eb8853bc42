#pragma once
// PlayableDirector: plays a timeline of a fixed duration, headless. Nothing is drawn; the
// director keeps its time and play state and records every call made to it, so that what a
// cutscene asked of it can be read back.
//
// - Play starts (or resumes) at the current time; while playing, the frame's Update moves
//   the time on by deltaTime (scaled game time). Reaching the duration stops the director
//   by itself: the time goes back to 0 and isPlaying reads false (the timeline does not
//   hold or loop).
// - Evaluate shows the current time at once (one evaluation is recorded) and changes no state.
// - Stop ends playing and puts the time back to 0.
// - SetTime moves the time (clamped to 0 .. duration) without playing.
// Used by the cutscenes of cooperative levels and dungeon checkpoints.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace engine {

class PlayableDirector : public Behaviour {
  KORVANE_DECLARE_TYPE(PlayableDirector, Behaviour, "PlayableDirector")

 public:
  enum class Call { Play, Evaluate, Stop, SetTime };
  struct Record {
    Call call;
    double time;  // the director's time after the call
  };

  double duration = 0;

  double time() const { return time_; }
  void SetTime(double time);
  bool isPlaying() const { return playing_; }
  void Play();
  void Evaluate();
  void Stop();
  // Every call in order, and how many evaluations showed a frame.
  const std::vector<Record>& record() const { return record_; }
  int evaluations() const { return evaluations_; }


 protected:
  void Update() override;

 private:
  double time_ = 0;
  bool playing_ = false;
  int evaluations_ = 0;
  std::vector<Record> record_;
};

}  // namespace engine
