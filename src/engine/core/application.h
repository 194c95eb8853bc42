#pragma once
// Application: process-level state of the current world (command line, platform, data
// folder, frame rate) and quitting.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

// Numbered as content documents write platforms (per-platform addresses and overrides).
enum class RuntimePlatform {
  IPhonePlayer = 8,  // the other phone platform (its game service's sign-in)
  Android = 11,      // the client role
  LinuxServer = 13,  // master, spawner and game-server roles
  LinuxEditor = 16,  // the development editor
};

struct Application {
  // Asks the world to quit. It takes effect at the end of the frame: the `quitting` event,
  // then OnApplicationQuit of every awakened behaviour, once; then the loop stops.
  static void Quit();
  static Event<>& quitting();

  static bool isPlaying();  // true while the world runs
  static bool isBatchMode();
  static void SetBatchMode(bool batchMode);
  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform platform);
  static const std::string& version();
  static void SetVersion(std::string version);

  // Where per-user files live. Default: "$XDG_DATA_HOME/korvane", else
  // "$HOME/.local/share/korvane"; the test driver uses a temporary folder.
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  static std::string DefaultPersistentDataPath();

  // Frames per second the realtime loop runs: each frame starts 1/rate after the last one
  // began, and data, posted work or deadlines that come sooner wait for it, so a busy
  // connection cannot multiply the frames. -1: no pace (see minimumFrameRate).
  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
  // Without a target frame rate: frames run when woken or due, at once, and at least this
  // many per second while idle; -1 runs frames only when woken or due.
  static int minimumFrameRate();
  static void SetMinimumFrameRate(int framesPerSecond);

  // The program path first, then the arguments.
  static const std::vector<std::string>& GetCommandLineArgs();
  static void SetCommandLineArgs(std::vector<std::string> args);
};

}  // namespace engine
