// The client's start-up over loopback: the real process from its start to the main menu
// with a cold and with a warm bundle cache (its peak memory as a counter), and in one world
// the share of the start-up that the load-process table takes.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <vector>

#include "client/startup/bundle_site.h"
#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/driver.h"

// POSIX leaves the declaration of this variable to the program. RunClient copies the environment
// from it for the child process.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs korvane as a client to the end of its start-up; the exit status, and its peak
// resident memory in KiB.
int RunClient(const startuptest::BundleSite& site, long& peakKiB) {
  // The strings live in args and argv only points into them, so args must not change once the
  // pointers are taken. The same holds for env and envp, and both pointer lists need their closing
  // null.
  std::vector<std::string> args = {KORVANE_BINARY, "-bundleAddress", site.optionsAddress(), "-quitAfterStartup"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Placed ahead of the inherited variables because glibc's getenv returns the first match, so a
  // value from the caller's environment does not win. It points the client's data at the site's
  // "user" folder, the one the cold runs delete.
  std::vector<std::string> env = {"XDG_DATA_HOME=" + (site.site / "user").string()};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, KORVANE_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than setting a status; in that case there is no
  // child to wait for and peakKiB keeps its old value.
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  // wait4 reports the resource usage of this one child, where getrusage would give a maximum over
  // all children waited for so far. Linux gives ru_maxrss in KiB.
  wait4(pid, &status, 0, &usage);
  peakKiB = usage.ru_maxrss;
  // A client killed by a signal has no exit status and yields -1, so callers can treat anything
  // but 0 as a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ProcessStartToMainMenu(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  startuptest::BundleSite site;
  site.Publish();
  long peak = 0;
  // An untimed first run fills the cache for the warm case.
  if (warm && RunClient(site, peak) != 0) state.SkipWithError("the client did not start up");
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      // Deleting the data folder makes each iteration cold, and the paused timer keeps the
      // deletion out of the result.
      std::filesystem::remove_all(site.site / "user");
      state.ResumeTiming();
    }
    if (RunClient(site, peak) != 0) {
      state.SkipWithError("the client did not start up");
      break;
    }
  }
  // RunClient overwrites the peak each time, so this is the value of the last run, not a maximum
  // or a mean.
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
  state.SetLabel(warm ? "warm cache" : "cold cache");
}
// Argument 0 is the cold case and 1 the warm one. Real time is needed because the work happens in
// a child process.
BENCHMARK(BM_ProcessStartToMainMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProcessTableShare(benchmark::State& state) {
  startuptest::BundleSite site;
  site.Publish();
  double total = 0, table = 0;
  for (auto _ : state) {
    engine::testing::Driver d;
    engine::Application::SetPersistentDataPath((site.site / "user").string());
    engine::Application::SetVersion("1.0");
    auto options = std::make_shared<Korvane::InitializationOptions>();
    options->assetBundlesBaseDownloadPathContainerAddress = site.optionsAddress();
    Korvane::InitializationOptions::SetBuiltIn(options);
    bool done = false;
    Korvane::StartupSceneOptions::current().loadFromStreamingAsset = false;
    // Set again in each iteration because the callback holds a reference to this iteration's done
    // flag.
    Korvane::StartupSceneOptions::current().onFinalized = [&] { done = true; };
    Korvane::RegisterStartupScenes();
    engine::SceneManager::LoadScene("MainMenu");
    const auto start = Clock::now();
    Clock::time_point tableStart{}, tableEnd{};
    // The 30 s limit ends a start-up that never reaches the main menu, which is then reported as
    // an error.
    while (!done && Clock::now() - start < std::chrono::seconds(30)) {
      d.AdvanceRealTime(0.01);
      d.Step();
      auto* init = engine::GameObject::FindObjectOfType<Korvane::Initialization>();
      if (!init) continue;
      auto& handler = init->processHandler();
      // A default time_point means "not seen yet", so only the first sighting is kept. Both marks
      // are taken after a step, which limits their precision to the length of one step.
      if (handler.started() && tableStart == Clock::time_point{}) tableStart = Clock::now();
      if (handler.finished() && tableEnd == Clock::time_point{}) tableEnd = Clock::now();
    }
    if (!done) {
      state.SkipWithError("no main menu");
      break;
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    table += std::chrono::duration<double>(tableEnd - tableStart).count();
  }
  // A ratio of sums over all iterations, so longer start-ups weigh more: 0.5 s of table in 2 s of
  // start-up gives 0.25.
  state.counters["table_share"] = total > 0 ? table / total : 0;
}
BENCHMARK(BM_LoadProcessTableShare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

