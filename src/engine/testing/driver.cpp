/*
 * Builds temporary worlds for tests and runs their frames by hand. TestWorld owns a clock, a
 * folder and a world; Driver keeps one such world current, and MultiDriver steps several in turn.
 * A step first advances the manual clock and then runs one frame, so time moves only when a test
 * asks for it.
 */
#include "engine/testing/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>

#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace engine::testing {
namespace {

// The process id parts test binaries running side by side, the counter the worlds within one.
// create_directories returns false without an error when the folder already exists, and the loop
// then tries the next number.
std::filesystem::path MakeTempFolder() {
  static std::atomic<int> counter{0};
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  for (;;) {
    const std::filesystem::path p = base / ("korvane-test-" + std::to_string(getpid()) + "-" +
                                            std::to_string(counter.fetch_add(1)));
    if (std::filesystem::create_directories(p, ec)) return p;
    if (ec) return p;  // unusable temp folder: the path is still unique
  }
}

}  // namespace

TestWorld::TestWorld() : clock_(std::make_shared<ManualClock>()), dataPath_(MakeTempFolder()) {
  WorldOptions options;
  options.clock = clock_;
  options.seed = kDefaultSeed;
  world_ = std::make_unique<World>(options);
  // The static setters below act on the current world, so the new one must be current while they
  // run.
  World::Scope scope(*world_);
  Application::SetPersistentDataPath(dataPath_.string());
  Application::SetBatchMode(true);
  Time::SetFixedDeltaTime(0.02f);
}

TestWorld::~TestWorld() {
  // The world goes before its folder, so that whatever it still writes while ending is removed
  // too.
  world_.reset();
  std::error_code ec;
  // The error_code form does not throw on a filesystem error, which would end the process from a
  // destructor.
  std::filesystem::remove_all(dataPath_, ec);
}

void TestWorld::Step(double dt) {
  clock_->Advance(dt);
  world_->RunFrame(dt);
}

// scope_ is the last member, so the world is already current when the mixer is looked up here.
Driver::Driver() : scope_(test_.world()) { AudioMixer::current().SetRecording(true); }

AudioMixer& Driver::audio() { return AudioMixer::current(); }
Driver::~Driver() = default;

ScriptedInputSource& Driver::input() {
  if (!input_) {
    // The test may have made another world current since, and the source must land in this
    // driver's.
    World::Scope scope(world());
    input_ = std::make_shared<ScriptedInputSource>();
    Input::SetSource(input_);
  }
  return *input_;
}

void Driver::Step(double dt) { test_.Step(dt); }

void Driver::Steps(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

// With maxFrames 3, pred is asked up to four times around three steps; with 0 it is asked once and
// no frame runs.
bool Driver::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Step(dt);
  }
  if (pred()) return true;
  ADD_FAILURE() << "RunUntil: the condition did not hold within " << maxFrames << " frames";
  return false;
}

void Driver::AdvanceRealTime(double seconds) { test_.clock().Advance(seconds); }

void Driver::SetTimeScale(float scale) {
  World::Scope scope(world());
  Time::SetTimeScale(scale);
}

MultiDriver::MultiDriver(int worlds) {
  for (int i = 0; i < worlds; ++i) worlds_.push_back(std::make_unique<TestWorld>());
  MakeCurrent(0);
}

MultiDriver::~MultiDriver() {
  // The scope refers to one of the worlds, so it must end before they are destroyed.
  scope_.reset();
  while (!worlds_.empty()) worlds_.pop_back();  // the last world first
}

void MultiDriver::MakeCurrent(int index) {
  scope_.reset();
  scope_.emplace(world(index));
  current_ = index;
}

void MultiDriver::Step(double dt) {
  for (auto& w : worlds_) w->Step(dt);
}

bool MultiDriver::RunUntil(const std::function<bool()>& pred, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Step(dt);
  }
  if (pred()) return true;
  ADD_FAILURE() << "RunUntil: the condition did not hold within " << maxFrames << " frames";
  return false;
}

void MultiDriver::AdvanceRealTime(double seconds) {
  for (auto& w : worlds_) w->clock().Advance(seconds);
}

}  // namespace engine::testing
