#pragma once
// The test driver: a fresh world with manual clocks, seed 12345, a 0.02 s physics step and
// a temporary persistentDataPath (removed at the end), current for the driver's lifetime.
// Nothing sleeps: each Step runs exactly one frame of the given length.
//
//   engine::testing::Driver d;
//   auto* go = engine::GameObject::Create("Player");
//   d.Step();                                   // one frame of 1/60 s
//   d.RunUntil([&] { return done; }, 100);      // fails the test after 100 frames

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace engine {
class AudioMixer;
class ScriptedInputSource;
}

namespace engine::testing {

inline constexpr double kDefaultFrame = 1.0 / 60.0;
inline constexpr uint32_t kDefaultSeed = 12345;

// A world set up for tests, without making it current.
class TestWorld {
 public:
  TestWorld();
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  World& world() { return *world_; }
  ManualClock& clock() { return *clock_; }
  const std::filesystem::path& dataPath() const { return dataPath_; }

  // One frame of dt seconds of real time (the world is current while it runs).
  void Step(double dt = kDefaultFrame);

 private:
  std::shared_ptr<ManualClock> clock_;
  std::filesystem::path dataPath_;
  std::unique_ptr<World> world_;
};

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  World& world() { return test_.world(); }
  ManualClock& clock() { return test_.clock(); }
  const std::filesystem::path& dataPath() const { return test_.dataPath(); }

  void Step(double dt = kDefaultFrame);
  void Steps(int frames, double dt = kDefaultFrame);
  // Steps until pred() holds (checked before each frame and after the last); adds a test
  // failure and returns false when maxFrames frames were not enough.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 1000, double dt = kDefaultFrame);
  // Moves real time (realtimeSinceStartup) without running a frame; game time is unaffected.
  void AdvanceRealTime(double seconds);
  void SetTimeScale(float scale);

  // Every line logged since the driver was made (or since ClearLogs).
  std::vector<LogLine> logs() const { return capture_.lines(); }
  const LogCapture& capture() const { return capture_; }
  void ClearLogs() { capture_.Clear(); }

  // The headless mixer of the driver's world, recording every play, stop and property
  // write of its audio sources with the dsp time (on from the start; a test that counts
  // allocations turns it off).
  AudioMixer& audio();

  // The scripted input of the driver's world (installed as its input source on first use):
  // axes, buttons, keys, touches, touch-kit controls by name and the back key. Each change
  // applies at the next Step.
  ScriptedInputSource& input();

 private:
  std::shared_ptr<ScriptedInputSource> input_;
  LogCapture capture_;
  TestWorld test_;
  World::Scope scope_;
};

// Several worlds stepped in lockstep, e.g. a server and its clients. Each is made current
// while it runs; between steps the one chosen with MakeCurrent is current (world 0 at
// first).
class MultiDriver {
 public:
  explicit MultiDriver(int worlds);
  ~MultiDriver();
  MultiDriver(const MultiDriver&) = delete;
  MultiDriver& operator=(const MultiDriver&) = delete;

  int size() const { return static_cast<int>(worlds_.size()); }
  World& world(int index) { return worlds_[index]->world(); }
  ManualClock& clock(int index) { return worlds_[index]->clock(); }
  void MakeCurrent(int index);
  int current() const { return current_; }

  // One frame in every world, in index order.
  void Step(double dt = kDefaultFrame);
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 1000, double dt = kDefaultFrame);
  void AdvanceRealTime(double seconds);

  std::vector<LogLine> logs() const { return capture_.lines(); }
  void ClearLogs() { capture_.Clear(); }

 private:
  LogCapture capture_;
  std::vector<std::unique_ptr<TestWorld>> worlds_;
  std::optional<World::Scope> scope_;
  int current_ = 0;
};

}  // namespace engine::testing
