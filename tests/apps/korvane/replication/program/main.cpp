// korvane-replication-test: the two-process replication test's program, which no player
// runs. It takes the arguments of replication_test_scene.h and runs that scene on the
// engine's realtime loop until SIGINT or SIGTERM.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "replication_test_scene.h"
#include "stop_signals.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (!korvane::IsReplicationTestRun(args)) {
    std::fprintf(stderr, "usage: korvane-replication-test (-korvaneReplicationServer|-korvaneReplicationClient) <port>\n");
    return 2;
  }
  bool failed = false;
  {
    engine::World world;
    engine::World::Scope scope(world);
    engine::Application::SetCommandLineArgs(args);
    engine::Application::SetBatchMode(true);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxServer);
    // The transport resends and pings from its per-frame update.
    engine::Application::SetMinimumFrameRate(30);
    korvane::InstallStopSignals(world);
    world.Post([&] {
      if (!korvane::StartReplicationTest(args)) {
        failed = true;
        engine::Application::Quit();
      }
    });
    engine::RealtimeLoop(world).Run();
    korvane::ClearStopSignals();
  }
  return failed ? 1 : 0;
}
