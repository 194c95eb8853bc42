#pragma once
// Time: the clocks of the current world, in seconds.
//
// Each frame, deltaTime = min(frame time, maximumDeltaTime) * timeScale and time grows by
// it. Physics steps run while fixedTime + fixedDeltaTime <= time; inside a step `time` reads
// fixedTime and `deltaTime` reads fixedDeltaTime. At timeScale 0 game time and the steps
// stop while unscaled and real time go on. unscaledDeltaTime is the frame time itself.

namespace engine {

struct Time {
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float fixedTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static long long frameCount();  // 0 before the first frame, then 1, 2, ...
  static bool inFixedTimeStep();
};

}  // namespace engine
