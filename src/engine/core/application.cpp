/*
 * Reads and writes the application settings and quit flags held in the current world's state.
 * Nothing is stored here: S() looks the world up on each call, so the same call made under another
 * world reaches that world's values.
 */
#include "engine/core/application.h"

#include <cstdlib>

#include "engine/core/world_internal.h"

namespace engine {
namespace {
detail::WorldState& S() { return World::Current().state(); }
}  // namespace

// Only raises the flag; isPlaying stays true until `quitDone` is set.
void Application::Quit() { S().quitRequested = true; }
Event<>& Application::quitting() { return S().app.quitting; }
bool Application::isPlaying() { return !S().quitDone; }
bool Application::isBatchMode() { return S().app.batchMode; }
void Application::SetBatchMode(bool batchMode) { S().app.batchMode = batchMode; }
RuntimePlatform Application::platform() { return S().app.platform; }
void Application::SetPlatform(RuntimePlatform platform) { S().app.platform = platform; }
const std::string& Application::version() { return S().app.version; }
void Application::SetVersion(std::string version) { S().app.version = std::move(version); }
const std::string& Application::persistentDataPath() { return S().app.persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { S().app.persistentDataPath = std::move(path); }
int Application::targetFrameRate() { return S().app.targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) {
  // Zero and negative rates are all stored as -1, so readers have one "no rate" value: 0 and -5
  // become -1, 60 stays 60.
  S().app.targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}
int Application::minimumFrameRate() { return S().app.minimumFrameRate; }
void Application::SetMinimumFrameRate(int framesPerSecond) {
  S().app.minimumFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}
const std::vector<std::string>& Application::GetCommandLineArgs() { return S().app.args; }
void Application::SetCommandLineArgs(std::vector<std::string> args) { S().app.args = std::move(args); }

std::string Application::DefaultPersistentDataPath() {
  // A variable that is set but empty counts as missing. The last fallback is relative, so it
  // depends on the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/korvane";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/korvane";
  return "korvane-data";
}

}  // namespace engine
